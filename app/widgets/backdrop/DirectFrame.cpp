/*
 * Supports writing a view's frame straight into its window's raster backing store. possible checks
 * the window's picture and the view's ancestors, coveredFromAbove finds what later siblings along
 * the ancestor chain paint over the view, and write opens a paint for a region, hands the image to
 * a callback and flushes it.
 */
#include "widgets/backdrop/DirectFrame.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include "widgets/kit/style/SeeThrough.h"

namespace {

QImage* plainPicture(QBackingStore* store)
{
    QPaintDevice* device = store->paintDevice();
    // Only a QImage device counts; any other backing store kind is refused.
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const bool plain = !image->isNull() && image->devicePixelRatio() == 1
        && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied);
    return plain ? image : nullptr;
}

void addCover(QWidget* widget, QPoint viewOrigin, QRegion& covered, const std::function<bool(QWidget*, QPoint)>& layIn)
{
    // A see-through widget without an effect paints nothing itself, so only its visible children
    // can cover the view.
    if (SeeThrough::is(widget) && !widget->graphicsEffect()) {
        for (QObject* object : widget->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && child->isVisible())
                addCover(child, viewOrigin, covered, layIn);
        }
        return;
    }
    // The widget's window position minus the view's gives its place in view coordinates.
    const QPoint place = widget->mapTo(widget->window(), QPoint()) - viewOrigin;
    if (layIn && layIn(widget, place))
        return;
    const QRegion area = widget->mask().isEmpty() ? QRegion(widget->rect()) : widget->mask();
    covered += area.translated(place);
}

} // namespace

namespace DirectFrame {

bool possible(const QWidget* view)
{
    if (!view->isVisible() || !view->updatesEnabled() || view->devicePixelRatioF() != 1)
        return false;
    const QWidget* window = view->window();
    if (!window->windowHandle() || !window->windowHandle()->isExposed() || !window->backingStore()
        || window->testAttribute(Qt::WA_PaintOnScreen) || !plainPicture(window->backingStore()))
        return false;
    for (const QWidget* w = view; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->graphicsEffect() || !w->mask().isEmpty())
            return false;
    }
    return true;
}

QRegion coveredFromAbove(const QWidget* view, const std::function<bool(QWidget*, QPoint)>& layIn)
{
    QRegion covered;
    const QPoint origin = view->mapTo(view->window(), QPoint());
    // Children are listed in stacking order, so at each ancestor level the siblings after the
    // current widget paint above it.
    for (const QWidget* w = view; !w->isWindow(); w = w->parentWidget()) {
        bool above = false;
        for (QObject* object : w->parentWidget()->children()) {
            if (object == w) {
                above = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(object);
            if (above && sibling && !sibling->isWindow() && sibling->isVisible())
                addCover(sibling, origin, covered, layIn);
        }
    }
    return covered;
}

bool write(QWidget* view, const QRegion& region, const std::function<void(QImage&, QPoint, const QRegion&)>& write)
{
    QWidget* window = view->window();
    QBackingStore* store = window->backingStore();
    if (!store || !plainPicture(store))
        return false;
    const QPoint origin = view->mapTo(window, QPoint());
    const QRegion inWindow = region.translated(origin);
    store->beginPaint(inWindow);
    // The picture is looked up again after beginPaint, which may replace the backing store's
    // image; the write and flush happen only if it is still plain.
    QImage* picture = plainPicture(store);
    if (picture)
        write(*picture, origin, region);
    store->endPaint();
    if (picture)
        store->flush(inWindow, window->windowHandle());
    return picture != nullptr;
}

} // namespace DirectFrame
