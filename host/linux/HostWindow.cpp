/*
 * Runs the program's single frameless top-level widget. The state file and the shared geometry
 * helpers work in physical pixels, and the code here converts them to Qt's logical pixels through
 * the screen's device pixel ratio. Resizes restart a debounced save of the restored size, and
 * state changes start a short settle timer that then reports the minimised state to the app. The
 * window owns the DesktopFeatures and, after connectApp, the HostChannel, whose method table both
 * of them fill. A close hides to the tray, or waits out nested event loops, or tears everything
 * down and queues the application's quit.
 */
#include "HostWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "DesktopFeatures.h"
#include "WindowStateFile.h"

using namespace tavix::host;

namespace {

// Each resize restarts the single-shot timer, so the size is written only after 400 ms without a
// further resize.
constexpr int kSaveDelayMs = 400;
// The X window manager may report a minimise in a few steps (minimised, normal, minimised);
// the hidden state is read once the reports have settled.
constexpr int kHiddenSettleMs = 100;
// How soon a close that waits for the app's own loops (a dialog's, a menu's) to end tries again.
constexpr int kCloseRetryMs = 10;

// Turns an edge code into Qt::Edges through resizeEdgesFor; a code with no edges set gives an
// empty set.
Qt::Edges qtEdges(int32_t code)
{
    const ResizeEdges e = resizeEdgesFor(code);
    Qt::Edges edges;
    if (e.left)
        edges |= Qt::LeftEdge;
    if (e.right)
        edges |= Qt::RightEdge;
    if (e.top)
        edges |= Qt::TopEdge;
    if (e.bottom)
        edges |= Qt::BottomEdge;
    return edges;
}

} // namespace

HostWindow::HostWindow()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tavix Music"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Opening size in physical pixels, as the state file keeps it; Qt works in logical ones.
    const double s = scale();
    const Rect work = physicalWorkArea();
    const Size size = openingSize(WindowStateFile::read(), s, Size{work.width, work.height});
    applyMinimumSize();
    resize(static_cast<int>(std::lround(size.width / s)), static_cast<int>(std::lround(size.height / s)));
    move(kWindowOrigin, kWindowOrigin);

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &HostWindow::saveSizeIfRestored);

    m_hiddenCheck.setSingleShot(true);
    m_hiddenCheck.setInterval(kHiddenSettleMs);
    connect(&m_hiddenCheck, &QTimer::timeout, this, [this] {
        // The shown state a restore returns to; a minimise passes through "normal" on the way.
        if (!(windowState() & Qt::WindowMinimized))
            m_maximizedBeforeMinimize = windowState() & Qt::WindowMaximized;
        // Only a live, visible, not-closing window is reported; a hide to the tray is reported
        // directly by the features instead.
        if (m_channel && !m_closing && isVisible())
            m_channel->notifyWindowHidden(windowState() & Qt::WindowMinimized);
    });

    // The features keep a reference to this window, which they never outlive since this unique_ptr
    // owns them.
    m_features = std::make_unique<DesktopFeatures>(*this);

    // The session is ending: closing must end the program, not hide it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_quitting = true; });
}

void HostWindow::reportHiddenLater()
{
    m_hiddenCheck.start();
}

HostWindow::~HostWindow()
{
    // Features are torn down while the window is still whole; the channel, declared last, is
    // destroyed before the features.
    m_features->teardown();
}

void HostWindow::connectApp(std::function<void(const std::vector<uint8_t>&)> sendToApp)
{
    MethodTable methods;
    answerWindowCommands(methods, *this);
    m_features->answerOn(methods);
    // The table holds both the window's commands and the features' methods before the channel
    // exists; until then receiveFromApp drops incoming bytes.
    m_channel = std::make_unique<HostChannel>(std::move(methods), std::move(sendToApp));
}

void HostWindow::receiveFromApp(const QByteArray& bytes)
{
    if (m_channel)
        m_channel->receive(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

void HostWindow::adoptRootView()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only the first matching top-level widget is adopted.
        if (widget != this && widget->objectName() == QLatin1String("tavixRootView")) {
            widget->setParent(this);
            layout()->addWidget(widget);
            widget->show();
            return;
        }
    }
}

void HostWindow::showFromSecondStart()
{
    m_features->showFromTray();
}

void HostWindow::bringBack()
{
    // As a restore from the taskbar does: a window minimised while maximised comes back maximised.
    if ((windowState() & Qt::WindowMinimized) && m_maximizedBeforeMinimize)
        showMaximized();
    else if (windowState() & Qt::WindowMinimized)
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // Tells the app the window is visible again, because a plain show may not pass through the
    // minimised state that the settle check reports.
    notifyHidden(false);
}

void HostWindow::notifyHidden(bool hidden)
{
    if (m_channel)
        m_channel->notifyWindowHidden(hidden);
}

void HostWindow::notifyMedia(const char* action)
{
    if (m_channel)
        m_channel->notifyMediaAction(action);
}

double HostWindow::scale() const
{
    // Before the window is placed on a screen, the primary screen's ratio is used, and 1.0 is used
    // if there is no screen at all.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

int32_t HostWindow::dpi() const
{
    // kBaseDpi scaled by the ratio and rounded; at a ratio of 1.25 this is kBaseDpi × 1.25 rounded
    // to an integer.
    return static_cast<int32_t>(std::lround(kBaseDpi * scale()));
}

Size HostWindow::physicalOuterSize() const
{
    const double s = scale();
    const QSize outer = frameGeometry().size();
    return Size{
        static_cast<int32_t>(std::lround(outer.width() * s)), static_cast<int32_t>(std::lround(outer.height() * s))};
}

Rect HostWindow::physicalWorkArea() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen, the work area is 1<<20 pixels square, so sizes derived from it barely
    // constrain the window.
    if (!s)
        return Rect{0, 0, 1 << 20, 1 << 20};
    const QRect work = s->availableGeometry();
    const double f = s->devicePixelRatio();
    return Rect{static_cast<int32_t>(std::lround(work.x() * f)), static_cast<int32_t>(std::lround(work.y() * f)),
        static_cast<int32_t>(std::lround(work.width() * f)), static_cast<int32_t>(std::lround(work.height() * f))};
}

// Never the size of a minimised, maximised or full-screen window, nor of mini mode.
bool HostWindow::sizeMaySave() const
{
    return !m_miniMode && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void HostWindow::saveSizeIfRestored()
{
    if (sizeMaySave())
        WindowStateFile::save(physicalOuterSize());
}

void HostWindow::applyMinimumSize()
{
    const double s = scale();
    const Rect work = physicalWorkArea();
    // The minimum depends on mode: in mini mode it comes from the DPI, otherwise from the work
    // area.
    const Size min = m_miniMode ? miniModeMinimumSize(dpi()) : minimumTrackingSize(Size{work.width, work.height});
    setMinimumSize(static_cast<int>(std::lround(min.width / s)), static_cast<int>(std::lround(min.height / s)));
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // Once the close has begun, later close events pass straight through.
    if (m_closing) {
        event->accept();
        return;
    }
    // m_quitting lets the features tell an explicit quit or a session end from an ordinary close.
    if (m_features->closeHidesWindow(m_quitting)) {
        event->ignore();
        m_features->hideToTray();
        return;
    }
    // A loop level above 1 means this event arrived inside a nested event loop.
    if (QThread::currentThread()->loopLevel() > 1) {
        // A dialog's or a menu's own loop runs on the app's stack: the app may end only after
        // those loops, from the main loop.
        event->ignore();
        closeOutOfNestedLoops();
        return;
    }
    // Set first, so resize events and the hidden check stop reacting while the window goes away.
    m_closing = true;
    m_saveTimer.stop();
    // The pending debounced save was just cancelled, so the current restored size is written now.
    saveSizeIfRestored();
    m_features->teardown();
    Q_EMIT closing(); // the app finishes while the window and the channel still exist
    if (m_channel)
        m_channel->close();
    event->accept();
    // Queued, so the application quits only after this close event has returned to the event loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void HostWindow::closeOutOfNestedLoops()
{
    m_quitting = true; // closing for good: the retry never hides to the tray
    // Hiding first makes the window vanish at once while the nested loops unwind.
    hide();
    // Closing a dialog or a menu ends its loop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isVisible())
            widget->close();
    }
    // Tries the close again after 10 ms; if loops are still nested, the same path repeats.
    QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
}

void HostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a restored, non-mini window arms the save, and never while closing.
    if (sizeMaySave() && !m_closing)
        m_saveTimer.start();
}

void HostWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Recorded here because a later restore from a minimise should come back maximised.
        if ((windowState() & Qt::WindowMaximized) && !(windowState() & Qt::WindowMinimized))
            m_maximizedBeforeMinimize = true;
        reportHiddenLater();
    }
}

void HostWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reportHiddenLater();
}

void HostWindow::minimize()
{
    showMinimized();
}

void HostWindow::toggleMaximize()
{
    if (m_miniMode)
        return; // the mini window is never maximised
    if (windowState() & Qt::WindowMaximized)
        showNormal();
    else
        showMaximized();
}

void HostWindow::requestClose()
{
    // Queued, so the close does not run inside the channel call that requested it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void HostWindow::quit()
{
    m_quitting = true;
    close();
}

bool HostWindow::isMaximized()
{
    return windowState() & Qt::WindowMaximized;
}

void HostWindow::startDrag(Done done)
{
    if (QWindow* w = windowHandle())
        w->startSystemMove();
    // The completion is called even when the window has no native handle yet.
    done();
}

void HostWindow::startResize(int32_t edge, Done done)
{
    if (QWindow* w = windowHandle())
        w->startSystemResize(qtEdges(edge));
    done();
}

void HostWindow::resizeBy(int32_t dx, int32_t dy)
{
    const double s = scale();
    const Size outer = physicalOuterSize();
    // The sums are done in 64 bits so a large dx or dy cannot overflow. For example, an outer
    // width of 1000 with dx = −200 at a ratio of 2 gives 400 logical pixels, clamped to between 1
    // and QWIDGETSIZE_MAX.
    const int64_t w = int64_t{outer.width} + dx;
    const int64_t h = int64_t{outer.height} + dy;
    resize(static_cast<int>(std::clamp<int64_t>(std::llround(w / s), 1, QWIDGETSIZE_MAX)),
        static_cast<int>(std::clamp<int64_t>(std::llround(h / s), 1, QWIDGETSIZE_MAX)));
}

void HostWindow::setMiniMode(bool enabled)
{
    if (enabled == m_miniMode)
        return;
    const double s = scale();
    if (enabled) {
        // Leaving the maximised state before taking the geometry means the rectangle restored
        // later is the normal one.
        m_maximizedBeforeMini = windowState() & Qt::WindowMaximized;
        if (m_maximizedBeforeMini)
            showNormal();
        m_rectBeforeMini = geometry();
        m_miniMode = true;
        // Mini mode never saves its size, so any pending save is cancelled.
        m_saveTimer.stop();
        applyMinimumSize();
        const Rect r = miniModeRect(physicalWorkArea(), dpi());
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setGeometry(static_cast<int>(std::lround(r.x / s)), static_cast<int>(std::lround(r.y / s)),
            static_cast<int>(std::lround(r.width / s)), static_cast<int>(std::lround(r.height / s)));
        // Changing window flags hides a visible widget in Qt, so it has to be shown again.
        show();
    } else {
        m_miniMode = false;
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        applyMinimumSize();
        // The window is unminimised before its geometry is restored, so it comes back on screen.
        if (windowState() & Qt::WindowMinimized)
            setWindowState(windowState() & ~Qt::WindowMinimized);
        setGeometry(m_rectBeforeMini);
        show();
        if (m_maximizedBeforeMini)
            showMaximized();
        raise();
        activateWindow();
    }
}
