#pragma once

#include <winsock2.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>

namespace tavix::stubapp {

// A line-based loopback link through which a test drives the stub app. It exists only when the
// environment names a token (TAVIX_TEST_BRIDGE_TOKEN, at least 32 characters) and a port file
// (TAVIX_TEST_BRIDGE_PORT_FILE); it listens on 127.0.0.1 only, on a port the system picks and
// writes to the port file, and a client's first line must be "TOKEN <token>", else it is
// dropped. Socket events arrive as `message` on `window` (the UI thread).
class TestBridge {
public:
    std::function<void(const std::string& line)> onLine;
    std::function<void()> onAuthenticated;

    ~TestBridge();

    // False when the environment does not enable the bridge or the socket cannot be set up.
    bool start(HWND window, UINT message);
    void stop();
    void handleSocketMessage(WPARAM wparam, LPARAM lparam);

    // Goes out once a client has authenticated; kept until then (the oldest dropped past 4096).
    void sendLine(const std::string& line);

private:
    void accept();
    void readClient();
    void flush();
    void dropClient();
    void handleLine(const std::string& line);

    HWND m_window = nullptr;
    UINT m_message = 0;
    std::string m_token;
    bool m_winsock = false;
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    bool m_authenticated = false;
    std::string m_input;
    std::string m_output;
    std::deque<std::string> m_backlog;
};

} // namespace tavix::stubapp
