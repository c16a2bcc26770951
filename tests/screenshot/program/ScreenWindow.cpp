#include "ScreenWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>

#include "app/root/RootTheme.h"
#include "services/desktop/PerformanceService.h"
#include "services/playback/PlayerService.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/AppBackdrop.h"
#include "widgets/kit/motion/Motion.h"

namespace {

// Every backdrop in the window has its picture or palette.
bool backdropsSettled(const QWidget* window)
{
    for (const BackdropView* view : window->findChildren<BackdropView*>()) {
        if (!view->settled())
            return false;
    }
    return true;
}

void fill(QWidget* child, QWidget* parent)
{
    child->setGeometry(parent->rect());
    child->show();
}

// The window drawn into a picture filled with `ground` first, as a full repaint draws it.
QImage renderOver(QWidget* window, QColor ground)
{
    const double dpr = window->devicePixelRatioF();
    QImage image((QSizeF(window->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(ground);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// "class 'name'" of the widget and its parents, innermost first.
QString describe(const QWidget* widget)
{
    QStringList chain;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        chain.append(QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + w->objectName()
            + QLatin1Char('\''));
    return chain.join(QStringLiteral(" < "));
}

// Pixels that no widget painted: they keep the ground, so two grounds give two colours there.
// A widget that claims to paint every pixel (an opaque background or WA_OpaquePaintEvent) and
// does not leaves such holes; on screen they show whatever was drawn there before.
std::optional<std::string> unpainted(QWidget* window, const QImage& first)
{
    const QImage second = renderOver(window, Qt::green);
    QRect holes;
    QPoint firstHole;
    qsizetype count = 0;
    for (int y = 0; y < first.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            if (a[x] == b[x])
                continue;
            if (count++ == 0)
                firstHole = QPoint(x, y);
            holes |= QRect(x, y, 1, 1);
        }
    }
    if (count == 0)
        return std::nullopt;
    const QPoint at = (QPointF(firstHole) / first.devicePixelRatio()).toPoint();
    const QWidget* under = window->childAt(at);
    return QStringLiteral("%1 pixels were painted by no widget, within %2,%3 %4x%5; at %6,%7 lies %8")
        .arg(count)
        .arg(holes.x())
        .arg(holes.y())
        .arg(holes.width())
        .arg(holes.height())
        .arg(at.x())
        .arg(at.y())
        .arg(describe(under ? under : window))
        .toStdString();
}

} // namespace

QImage ScreenWindow::draw(const ScreenCatalog::Entry& entry, QSize size, const QList<QObject*>& services)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("tavixScreenshotWindow"));
    window->setFixedSize(size);
    PerformanceService* performance = nullptr;
    for (QObject* service : services) {
        if (auto* found = qobject_cast<PerformanceService*>(service))
            performance = found;
    }
    if (!performance)
        throw std::logic_error("the screen fixture has no performance settings");
    auto* backdrop = new AppBackdrop(*performance, window.get());
    auto* content = new QWidget;
    backdrop->setContent(content);
    fill(backdrop, window.get());
    for (QObject* service : services) {
        if (auto* player = qobject_cast<PlayerService*>(service))
            backdrop->setSong(player->currentSong());
        // The window's palette and style sheet, as the root view sets them.
        if (auto* theme = qobject_cast<ThemeController*>(service))
            RootTheme::apply(window.get(), RootTheme::accentOf(theme));
    }

    ScreenContext context{window.get(), services};
    QPointer<QWidget> page = entry.factory(context);
    if (!page)
        throw std::runtime_error("the factory made no page");
    // Overlays the factory opened are children of the window, above the content.
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window->show();

    QElapsedTimer clock;
    clock.start();
    // Settled for two turns in a row: what arrived in the last one (a load, a rebuild) has had
    // its layout and paint requests handled before the picture is taken.
    int settledTurns = 0;
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool settled = (!entry.settled || (page && entry.settled(page))) && backdropsSettled(window.get())
            && Motion::running() == 0;
        settledTurns = settled ? settledTurns + 1 : 0;
        if (clock.elapsed() >= settleMinMs && settledTurns >= 2)
            break;
        if (clock.elapsed() >= settleMaxMs)
            break;
    }
    QApplication::sendPostedEvents();
    const QImage image = renderOver(window.get(), Qt::magenta);
    const std::optional<std::string> holes = unpainted(window.get(), image);
    window.reset();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (holes)
        throw std::runtime_error(*holes);
    return image;
}

bool ScreenWindow::isOneColour(const QImage& image)
{
    if (image.isNull())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}
