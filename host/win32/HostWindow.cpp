#include "host/win32/HostWindow.h"

#include "host/win32/HostMessages.h"

#include "host/core/WindowGeometry.h"
#include "host/win32/RegisterPluginLibraries.h"
#include "host/win32/SingleInstance.h"
#include "host/win32/capture/WasapiCaptureSource.h"
#include "host/win32/process/ChildProcesses.h"

namespace tavix::win32 {

namespace {

constexpr int kIconPrev = 102;
constexpr int kIconPlay = 103;
constexpr int kIconPause = 104;
constexpr int kIconNext = 105;

HICON loadSmallIcon(int id)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

void destroyIcon(HICON& icon)
{
    if (icon)
        DestroyIcon(icon);
    icon = nullptr;
}

} // namespace

HostWindow::HostWindow(engine::EngineProject project)
    : m_project(std::move(project)), m_analyzer(std::make_unique<WasapiCaptureSource>())
{}

HostWindow::~HostWindow()
{
    // Tear down while this class's hooks are still in force.
    Dispose();
    closeChannel();
    m_channel.reset();
    m_viewController.reset();
}

bool HostWindow::Initialize()
{
    if (!Win32Window::Initialize())
        return false;

    const RECT frame = GetClientArea();
    closeChannel(); // a previous channel must not outlive the engine it writes to
    m_viewController.reset();
    m_viewController =
        std::make_unique<engine::EngineViewController>(frame.right - frame.left, frame.bottom - frame.top, m_project);
    engine::Engine* engine = m_viewController->engine();
    engine::EngineView* view = m_viewController->view();
    if (!engine || !view)
        return false;

    RegisterPluginLibraries(*engine);
    SetContentView(view->GetNativeWindow());
    // Created hidden, the window appears with the engine's first frame.
    view->SetNextFrameCallback([this] { Reveal(); });
    openChannel(*engine);

    m_taskbarButtonCreatedMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
    m_taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    m_showWindowMessage = RegisterWindowMessageW(kShowWindowMessage);
    // All three come from processes of lower integrity (Explorer); without "TaskbarCreated" an
    // elevated host would never get its icon back after Explorer restarts.
    for (const UINT message : {m_taskbarButtonCreatedMessage, m_taskbarCreatedMessage, m_showWindowMessage}) {
        if (message)
            ChangeWindowMessageFilterEx(GetHandle(), message, MSGFLT_ALLOW, nullptr);
    }

    m_iconPrev = loadSmallIcon(kIconPrev);
    m_iconPlay = loadSmallIcon(kIconPlay);
    m_iconPause = loadSmallIcon(kIconPause);
    m_iconNext = loadSmallIcon(kIconNext);

    // Without the hook media keys reach the player only through the system media controls.
    InstallMediaKeyHook();

    view->ForceRedraw();
    return true;
}

void HostWindow::Teardown()
{
    // Descendants end while the engine and the app are still alive.
    TerminateChildProcesses();
    RemoveMediaKeyHook();
    UnregisterGlobalHotkeys();
    m_analyzer.Stop();
    m_limits.CloseJob();
    m_discord.DiscordDisconnect();
    m_mediaSession.reset();
    m_trayIcon.RemoveTrayIcon();
    m_thumbButtons.Release();
    destroyIcon(m_iconPrev);
    destroyIcon(m_iconPlay);
    destroyIcon(m_iconPause);
    destroyIcon(m_iconNext);
    // Answers still due (the one to "quit" among them) are dropped, never written to an engine
    // that is gone.
    closeChannel();
    m_viewController.reset();
}

void HostWindow::openChannel(engine::Engine& engine)
{
    host::MethodTable methods;
    host::answerWindowCommands(methods, *this);
    answerFeatures(methods);
    // The engine is looked up on every send: once it is gone, nothing is written.
    m_channel = std::make_unique<host::HostChannel>(std::move(methods), [this](const std::vector<uint8_t>& bytes) {
        if (m_viewController && m_viewController->engine())
            m_viewController->engine()->messenger().Send(engine::EngineMessenger::kWindowChannel, bytes);
    });
    engine.messenger().SetMessageHandler(
        engine::EngineMessenger::kWindowChannel, [this](const uint8_t* data, size_t size) {
            if (m_channel)
                m_channel->receive(data, size);
        });
}

void HostWindow::closeChannel()
{
    if (m_channel)
        m_channel->close();
    if (m_viewController && m_viewController->engine())
        m_viewController->engine()->messenger().SetMessageHandler(engine::EngineMessenger::kWindowChannel, nullptr);
}

void HostWindow::NotifyWindowHidden(bool hidden)
{
    if (m_channel)
        m_channel->NotifyWindowHidden(hidden);
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_QUERYENDSESSION || message == WM_ENDSESSION)
        m_quitting = true;

    if (message == WM_TIMER && wparam == kQuitTimer) {
        CloseOtherWindows(); // one may have refused or come up since
        return 0;
    }

    if (message == WM_SIZE) {
        if (wparam == SIZE_MINIMIZED)
            NotifyWindowHidden(true);
        else if (IsWindowVisible(window))
            NotifyWindowHidden(false);
    }

    if (message == WM_HOTKEY || message == WM_APP_MEDIABUTTON || message == WM_APP_MEDIAKEY) {
        LRESULT result = 0;
        HandleFeatureMessage(window, message, wparam, lparam, result);
        return result;
    }

    if (m_inMiniMode) {
        if (message == WM_NCLBUTTONDBLCLK || (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_MAXIMIZE))
            return 0; // the mini window is never maximised
    }
    if (message == WM_GETMINMAXINFO && m_inMiniMode) {
        const UINT dpi = GetDpiForWindow(window);
        const host::Size minimum = host::miniModeMinimumSize(static_cast<int32_t>(dpi));
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = POINT{minimum.width, minimum.height};
        return 0;
    }

    if (LRESULT result = 0; HandleFeatureMessage(window, message, wparam, lparam, result))
        return result;

    if (m_viewController && m_viewController->engine()) {
        if (auto result = m_viewController->engine()->HandleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }

    if (message == WM_FONTCHANGE && m_viewController && m_viewController->engine())
        m_viewController->engine()->ReloadSystemFonts();

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace tavix::win32
