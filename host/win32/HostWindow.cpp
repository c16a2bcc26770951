/*
 * Runs the engine inside the host window and links it to the host's channel. initialize creates
 * the engine view at the client area's size, registers plugins, opens the channel and starts the
 * desktop features. teardown undoes this, features first. openChannel merges the window methods
 * and the features' methods into one table and wires both directions: engine messages go to the
 * channel, and the channel's answers go back to the engine. handleMessage passes messages through
 * quit handling, mini-mode limits, the desktop features and the engine before the base window's
 * default handling.
 */
#include "host/win32/HostWindow.h"

#include "host/win32/HostMessages.h"

#include "host/core/WindowGeometry.h"
#include "host/win32/RegisterPluginLibraries.h"

namespace tavix::win32 {

HostWindow::HostWindow(engine::EngineProject project)
    : m_project(std::move(project)), m_features(std::make_unique<DesktopFeatures>(*this))
{}

HostWindow::~HostWindow()
{
    // Tear down while this class's hooks are still in force.
    dispose();
    closeChannel();
    m_channel.reset();
    m_viewController.reset();
}

bool HostWindow::initialize()
{
    if (!Win32Window::initialize())
        return false;

    const RECT frame = clientArea();
    closeChannel(); // a previous channel must not outlive the engine it writes to
    m_viewController.reset();
    m_viewController =
        std::make_unique<engine::EngineViewController>(frame.right - frame.left, frame.bottom - frame.top, m_project);
    engine::Engine* engine = m_viewController->engine();
    engine::EngineView* view = m_viewController->view();
    if (!engine || !view)
        return false;

    registerPluginLibraries(*engine);
    setContentView(view->nativeWindow());
    // Created hidden, the window appears with the engine's first frame.
    view->setNextFrameCallback([this] { reveal(); });
    openChannel(*engine);

    m_features->start();

    // The redraw asks for a frame, whose callback then reveals the window.
    view->forceRedraw();
    return true;
}

void HostWindow::teardown()
{
    m_features->teardown();
    // Answers still due (the one to "quit" among them) are dropped, never written to an engine
    // that is gone.
    closeChannel();
    m_viewController.reset();
}

void HostWindow::openChannel(engine::Engine& engine)
{
    host::MethodTable methods;
    host::answerWindowCommands(methods, *this);
    m_features->answerOn(methods);
    // The engine is looked up on every send: once it is gone, nothing is written.
    m_channel = std::make_unique<host::HostChannel>(std::move(methods), [this](const std::vector<uint8_t>& bytes) {
        if (m_viewController && m_viewController->engine())
            m_viewController->engine()->messenger().send(engine::EngineMessenger::kWindowChannel, bytes);
    });
    engine.messenger().setMessageHandler(
        engine::EngineMessenger::kWindowChannel, [this](const uint8_t* data, size_t size) {
            if (m_channel)
                m_channel->receive(data, size);
        });
}

void HostWindow::closeChannel()
{
    if (m_channel)
        m_channel->close();
    // Clearing the handler keeps engine messages from reaching a channel that is closed or about
    // to be destroyed.
    if (m_viewController && m_viewController->engine())
        m_viewController->engine()->messenger().setMessageHandler(engine::EngineMessenger::kWindowChannel, nullptr);
}

void HostWindow::notifyHidden(bool hidden)
{
    if (m_channel)
        m_channel->notifyWindowHidden(hidden);
}

void HostWindow::notifyMedia(const char* action)
{
    if (m_channel && action)
        m_channel->notifyMediaAction(action);
}

LRESULT HostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A logoff or shutdown sets this for good, so the WM_CLOSE that follows ends the program
    // instead of hiding it to the tray.
    if (message == WM_QUERYENDSESSION || message == WM_ENDSESSION)
        m_quitting = true;

    if (message == WM_TIMER && wparam == kQuitTimer) {
        closeOtherWindows(); // one may have refused or come up since
        return 0;
    }

    if (message == WM_SIZE) {
        // To the app, minimising counts as hidden; any other size change of a visible window
        // counts as shown again.
        if (wparam == SIZE_MINIMIZED)
            notifyHidden(true);
        else if (IsWindowVisible(window))
            notifyHidden(false);
    }

    // Hotkeys and media keys reach the features before the mini-mode and close checks, and their
    // result is returned whether or not they handled the message.
    if (message == WM_HOTKEY || message == WM_APP_MEDIABUTTON || message == WM_APP_MEDIAKEY) {
        LRESULT result = 0;
        m_features->handleMessage(window, message, wparam, lparam, result);
        return result;
    }

    if (m_inMiniMode) {
        // The system uses the low four bits of WM_SYSCOMMAND's wParam, hence the mask.
        if (message == WM_NCLBUTTONDBLCLK || (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_MAXIMIZE))
            return 0; // the mini window is never maximised
    }
    if (message == WM_GETMINMAXINFO && m_inMiniMode) {
        // The minimum is computed for the window's current DPI and stops a drag from making the
        // mini window smaller; the other limits keep the values Windows filled in.
        const UINT dpi = GetDpiForWindow(window);
        const host::Size minimum = host::miniModeMinimumSize(static_cast<int32_t>(dpi));
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = POINT{minimum.width, minimum.height};
        return 0;
    }

    // closeHidesWindow decides from m_quitting whether a close only hides; when it does, the
    // window stays and 0 marks the close as handled.
    if (message == WM_CLOSE && m_features->closeHidesWindow(m_quitting)) {
        m_features->hideToTray();
        return 0;
    }
    if (LRESULT result = 0; m_features->handleMessage(window, message, wparam, lparam, result))
        return result;

    // The engine sees messages that nothing above handled, before the default window procedure.
    if (m_viewController && m_viewController->engine()) {
        if (auto result = m_viewController->engine()->handleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }

    // There is no return here: after the fonts reload, the message still reaches the base class.
    if (message == WM_FONTCHANGE && m_viewController && m_viewController->engine())
        m_viewController->engine()->reloadSystemFonts();

    return Win32Window::handleMessage(window, message, wparam, lparam);
}

} // namespace tavix::win32
