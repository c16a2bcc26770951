/*
 * Draws one catalog screen into a fixed-size window behind an app backdrop, taking the song and
 * theme from any matching services, then grabs it as an image. The window is destroyed and its
 * deferred deletions flushed before returning, so nothing lingers into the next drawing.
 * isOneColour detects a grab with a single colour, such as a blank page.
 */
#include "ScreenWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "app/RootTheme.h"
#include "services/playback/PlayerService.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/AppBackdrop.h"
#include "widgets/kit/Motion.h"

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

} // namespace

QImage ScreenWindow::draw(const ScreenCatalog::Entry& entry, QSize size, const QList<QObject*>& services)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("tavixScreenshotWindow"));
    window->setFixedSize(size);
    auto* backdrop = new AppBackdrop(window.get());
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
    // A QPointer becomes null if the page is deleted while events run, and both the settle loop
    // and the check below test it.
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
    // Runs events in slices of 20. The loop stops once settleMinMs has passed, no Motion is
    // running, the entry's own check (if any) and every backdrop have settled. In any case it
    // stops at settleMaxMs and grabs whatever is shown.
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool settled = (!entry.settled || (page && entry.settled(page))) && backdropsSettled(window.get());
        if (clock.elapsed() >= settleMinMs && Motion::running() == 0 && settled)
            break;
        if (clock.elapsed() >= settleMaxMs)
            break;
    }
    const QImage image = window->grab().toImage();
    // Deleting the window and then delivering DeferredDelete events removes objects queued by
    // deleteLater during this drawing.
    window.reset();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return image;
}

bool ScreenWindow::isOneColour(const QImage& image)
{
    // A null image counts as one colour.
    if (image.isNull())
        return true;
    // ARGB32 makes every scan line an array of QRgb, so the cast below reads whole pixels. Each
    // pixel is compared with the top-left one.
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
