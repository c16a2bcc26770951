#include "ScreenWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <memory>
#include <stdexcept>

#include "widgets/kit/Motion.h"

namespace {

// Until the window's backdrop widget exists, the plain dark base.
class PlainBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xFF121212)); }
};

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
    auto* backdrop = new PlainBackdrop(window.get());
    auto* content = new QWidget(window.get());
    fill(backdrop, window.get());
    fill(content, window.get());

    ScreenContext context{window.get(), services};
    QPointer<QWidget> page = entry.factory(context);
    if (!page)
        throw std::runtime_error("the factory made no page");
    // Overlays the factory opened are children of the window, above the content.
    page->setParent(content);
    fill(page, content);
    window->show();

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool settled = !entry.settled || (page && entry.settled(page));
        if (clock.elapsed() >= settleMinMs && Motion::running() == 0 && settled)
            break;
        if (clock.elapsed() >= settleMaxMs)
            break;
    }
    const QImage image = window->grab().toImage();
    window.reset();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
