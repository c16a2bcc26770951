// A stand-in for the app library in the Windows host's tests: it speaks the window channel and
// lets a test drive it over the loopback test bridge. Every call from the host (an event) is
// answered with success and passed on to the test, like every reply. On "DIALOG" it shows the
// system's file dialog over the window as the app's toolkit does, inside the dialog's own loop,
// and tells the test "NOTE dialog shown" and, once the dialog has ended, "NOTE dialog ended".
// On "SETTLE" it tells the test "NOTE input taken" once the loop has taken all the input queued
// before: the real app acts on the pointer only after the loop has passed it on.
#include <winsock2.h>
#include <windows.h>
#include <shobjidl.h>

#include <deque>
#include <string>
#include <vector>

#include "channel/Codec.h"
#include "channel/DecodeError.h"
#include "channel/tavix_channel.h"
#include "host/win32/engine/ModuleHandle.h"
#include "host/win32/stubapp/Hex.h"
#include "host/win32/stubapp/TestBridge.h"
#include "services/desktop/ShellChildProcess.h"

namespace tavix::stubapp {

namespace {

constexpr wchar_t kClassName[] = L"TavixStubApp";
constexpr UINT kInboxMessage = WM_APP + 1;
constexpr UINT kSocketMessage = WM_APP + 2;
constexpr UINT kDialogMessage = WM_APP + 3;
constexpr UINT_PTR kSettleTimer = 1;

class StubApp {
public:
    explicit StubApp(const TavixAppEntryArgs& args)
        : m_messenger(*args.messenger), m_parent(static_cast<HWND>(args.parent_window))
    {
        for (int32_t i = 0; i < args.argc; ++i)
            m_arguments.emplace_back(args.argv[i] ? args.argv[i] : "");
    }

    bool start()
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &StubApp::windowProcedure;
        wc.hInstance = engine::thisModule();
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc))
            return false;
        m_window =
            CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, engine::thisModule(), nullptr);
        if (!m_window)
            return false;
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_bridge.onAuthenticated = [this] { m_bridge.sendLine("ARGS " + toHex(channel::encodeValue(argumentList()))); };
        m_bridge.onLine = [this](const std::string& line) { fromTest(line); };
        m_bridge.start(m_window, kSocketMessage); // without the bridge the stub just idles
        // Nothing to draw: its first frame is ready at once.
        if (m_parent)
            PostMessageW(m_parent, RegisterWindowMessageA(TAVIX_FIRST_FRAME_MESSAGE), 0, 0);
        return true;
    }

    void shutdown()
    {
        m_closed = true;
        m_bridge.stop();
        if (m_window) {
            SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
            m_window = nullptr;
        }
        UnregisterClassW(kClassName, engine::thisModule()); // the library is unloaded next
    }

    static void receive(void* context, const uint8_t* data, size_t size)
    {
        auto* self = static_cast<StubApp*>(context);
        if (self->m_closed)
            return;
        // Acted on later, from the message loop: never call the host back from inside its call.
        self->m_inbox.emplace_back(data, data + size);
        PostMessageW(self->m_window, kInboxMessage, 0, 0);
    }

    // A stub shut down while its dialog runs goes only once the dialog has returned to it.
    bool inDialog() const { return m_inDialog; }

private:
    channel::Value argumentList() const
    {
        channel::Value::List list;
        for (const std::string& argument : m_arguments)
            list.emplace_back(argument);
        return channel::Value(std::move(list));
    }

    void toHost(const std::vector<uint8_t>& bytes)
    {
        if (!m_closed)
            m_messenger.send_to_host(m_messenger.host_context, bytes.data(), bytes.size());
    }

    void fromTest(const std::string& line)
    {
        if (line == "DIALOG") {
            PostMessageW(m_window, kDialogMessage, 0, 0); // from the loop, not the socket's handling
            return;
        }
        if (line == "SETTLE") {
            // The loop takes a timer's message only when no input is left before it.
            SetTimer(m_window, kSettleTimer, USER_TIMER_MINIMUM, nullptr);
            return;
        }
        const std::string spawn = "SPAWN ";
        if (line.rfind(spawn, 0) == 0) {
            startProcess(line.substr(spawn.size()), false);
            return;
        }
        const std::string handOff = "HANDOFF ";
        if (line.rfind(handOff, 0) == 0) {
            startProcess(line.substr(handOff.size()), true);
            return;
        }
        const std::string prefix = "SEND ";
        if (line.rfind(prefix, 0) != 0)
            return;
        if (auto bytes = fromHex(line.substr(prefix.size())))
            toHost(*bytes);
    }

    // Starts a helper as the app would start a tool (a child of the host process, not waited
    // for) or, handed off, as the app starts what it hands to the user (the installer, a browser).
    void startProcess(const std::string& hexCommandLine, bool handedOff)
    {
        const auto bytes = fromHex(hexCommandLine);
        if (!bytes)
            return;
        const std::string utf8(bytes->begin(), bytes->end());
        const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring commandLine(static_cast<size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), commandLine.data(), units);
        if (handedOff) {
            StartAsShellChild(commandLine);
            return;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(
                nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }

    // Ends with `this` deleted when the app was shut down meanwhile.
    void runDialog()
    {
        IFileOpenDialog* dialog = nullptr;
        if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
            return;
        m_inDialog = true;
        m_bridge.sendLine("NOTE dialog shown");
        dialog->Show(m_parent ? GetAncestor(m_parent, GA_ROOT) : nullptr);
        dialog->Release();
        m_inDialog = false;
        if (m_closed) {
            delete this;
            return;
        }
        m_bridge.sendLine("NOTE dialog ended");
    }

    void processInbox()
    {
        while (!m_inbox.empty() && !m_closed) {
            std::vector<uint8_t> bytes = std::move(m_inbox.front());
            m_inbox.pop_front();
            m_bridge.sendLine("RECV " + toHex(bytes));
            try {
                channel::Message message = channel::decodeMessage(bytes);
                if (auto* call = std::get_if<channel::MethodCall>(&message))
                    toHost(channel::encodeMessage(channel::Reply::success(call->id)));
            } catch (const channel::DecodeError&) {
                // The test sees the bytes as they came.
            }
        }
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        auto* self = reinterpret_cast<StubApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == kInboxMessage) {
            self->processInbox();
            return 0;
        }
        if (self && message == kDialogMessage) {
            self->runDialog();
            return 0;
        }
        if (self && message == WM_TIMER && wparam == kSettleTimer) {
            KillTimer(window, kSettleTimer);
            self->m_bridge.sendLine("NOTE input taken");
            return 0;
        }
        if (self && message == kSocketMessage) {
            self->m_bridge.handleSocketMessage(wparam, lparam);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    TavixHostMessenger m_messenger;
    HWND m_parent = nullptr;
    std::vector<std::string> m_arguments;
    HWND m_window = nullptr;
    TestBridge m_bridge;
    std::deque<std::vector<uint8_t>> m_inbox;
    bool m_closed = false;
    bool m_inDialog = false;
};

void shutdownApp(void* context)
{
    auto* app = static_cast<StubApp*>(context);
    app->shutdown();
    if (!app->inDialog())
        delete app;
}

} // namespace

} // namespace tavix::stubapp

extern "C" __declspec(dllexport) int32_t tavix_app_main(const TavixAppEntryArgs* args, TavixAppConnection* connection)
{
    using tavix::stubapp::StubApp;
    if (!args || !connection || args->struct_size < sizeof(TavixAppEntryArgs) || !args->messenger
        || args->messenger->struct_size < sizeof(TavixHostMessenger) || !args->messenger->send_to_host
        || connection->struct_size < sizeof(TavixAppConnection))
        return 2;
    auto* app = new StubApp(*args);
    if (!app->start()) {
        app->shutdown();
        delete app;
        return 3;
    }
    connection->version = TAVIX_CHANNEL_VERSION;
    connection->app_context = app;
    connection->receive = &StubApp::receive;
    connection->shutdown = &tavix::stubapp::shutdownApp;
    return 0;
}
