/*
 * Runs a loopback TCP listener, driven by window messages, through which a client exchanges
 * newline-terminated text lines with the app on the UI thread. start reads the token and the
 * port-file path from the environment, binds to a system-chosen port, publishes the port, and
 * routes socket events through WSAAsyncSelect to handleSocketMessage. handleSocketMessage
 * dispatches accept, read, write and close. At most one client is held, and its first line must
 * carry the token. Until then, outgoing lines wait in a bounded backlog that moves into the output
 * buffer on authentication. flush sends what the socket accepts and resumes on FD_WRITE.
 */
#include "host/win32/stubapp/TestBridge.h"

#include <ws2tcpip.h>

#include <string>
#include <vector>

namespace tavix::stubapp {

namespace {

constexpr size_t kMinTokenLength = 32;
// An unterminated line longer than this drops the client.
constexpr size_t kMaxLine = 1 << 20;
// Lines queued before authentication beyond this count evict the oldest one.
constexpr size_t kMaxBacklog = 4096;

// The first call returns the needed size including the terminator, e.g. 41 for a 40-character
// value; the second returns 40, the length without it, and the string is cut to that. An unset
// variable gives empty. If the value grew between the calls, got is not below n and the result is
// empty.
std::wstring environment(const wchar_t* name)
{
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(got < n ? got : 0);
    return value;
}

// Every position up to the shorter length is compared without stopping at the first difference,
// folding each XOR into diff; a length mismatch seeds diff with 1, so strings of unequal size
// never match.
bool sameToken(const std::string& a, const std::string& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Writes the decimal port with no newline, e.g. "54321", into path + ".part" and then renames it
// over path, so the file at path only appears once its text is fully written.
bool writePortFile(const std::wstring& path, unsigned port)
{
    const std::wstring temporary = path + L".part";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string text = std::to_string(port);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

TestBridge::~TestBridge()
{
    stop();
}

bool TestBridge::start(HWND window, UINT message)
{
    // A token shorter than 32 wide characters or a missing port file leaves the bridge off before
    // any socket work.
    const std::wstring token = environment(L"TAVIX_TEST_BRIDGE_TOKEN");
    const std::wstring portFile = environment(L"TAVIX_TEST_BRIDGE_PORT_FILE");
    if (token.size() < kMinTokenLength || portFile.empty())
        return false;
    m_token.assign(token.begin(), token.end()); // the test gives hex digits
    m_window = window;
    m_message = message;

    // m_winsock records a successful WSAStartup so that stop pairs it with exactly one WSACleanup.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    m_winsock = true;
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listener == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    // A backlog of 1 matches the single-client rule. WSAAsyncSelect makes the listener
    // non-blocking and posts m_message to m_window for each pending connection. Any failure tears
    // down what was already set up.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listener, 1) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || WSAAsyncSelect(m_listener, m_window, m_message, FD_ACCEPT) != 0) {
        stop();
        return false;
    }
    // The port is published only after the listener is ready, so a reader of the file can connect
    // at once.
    if (!writePortFile(portFile, ntohs(address.sin_port))) {
        stop();
        return false;
    }
    return true;
}

// Can run more than once, because each handle is reset after closing. WSACleanup comes last, after
// every socket is closed.
void TestBridge::stop()
{
    dropClient();
    if (m_listener != INVALID_SOCKET) {
        closesocket(m_listener);
        m_listener = INVALID_SOCKET;
    }
    if (m_winsock) {
        WSACleanup();
        m_winsock = false;
    }
}

// wparam carries the socket the event is for. Events for a socket that is no longer the listener
// or the current client are ignored, such as ones queued before dropClient closed it.
void TestBridge::handleSocketMessage(WPARAM wparam, LPARAM lparam)
{
    const auto socket = static_cast<SOCKET>(wparam);
    switch (WSAGETSELECTEVENT(lparam)) {
    case FD_ACCEPT:
        if (socket == m_listener)
            accept();
        break;
    case FD_READ:
        if (socket == m_client)
            readClient();
        break;
    case FD_WRITE:
        if (socket == m_client)
            flush();
        break;
    case FD_CLOSE:
        if (socket == m_client)
            dropClient();
        break;
    default: break;
    }
}

void TestBridge::accept()
{
    // The pending connection is accepted even while a client is held, so it leaves the queue and
    // is then closed rather than left waiting.
    SOCKET client = ::accept(m_listener, nullptr, nullptr);
    if (client == INVALID_SOCKET)
        return;
    if (m_client != INVALID_SOCKET) {
        closesocket(client); // one client at a time
        return;
    }
    m_client = client;
    m_authenticated = false;
    m_input.clear();
    m_output.clear();
    // The accepted socket inherits the listener's FD_ACCEPT registration; this call replaces it
    // with read, write and close notifications.
    if (WSAAsyncSelect(m_client, m_window, m_message, FD_READ | FD_WRITE | FD_CLOSE) != 0)
        dropClient();
}

// Clears all per-client state, including unsent output. m_backlog is left untouched.
void TestBridge::dropClient()
{
    if (m_client != INVALID_SOCKET)
        closesocket(m_client);
    m_client = INVALID_SOCKET;
    m_authenticated = false;
    m_input.clear();
    m_output.clear();
}

void TestBridge::readClient()
{
    char buffer[4096];
    // Reads one chunk per FD_READ. A result of 0 means the peer closed; a SOCKET_ERROR other than
    // WSAEWOULDBLOCK also drops the client.
    const int n = recv(m_client, buffer, sizeof(buffer), 0);
    if (n <= 0) {
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            dropClient();
        return;
    }
    m_input.append(buffer, static_cast<size_t>(n));
    size_t end;
    // Each complete line, without its '\n', is handled in order. The m_client check ends the loop
    // once handleLine drops the client, which also clears m_input. For input "TOKEN x\nPING\npa",
    // two lines are handled and "pa" waits for more bytes.
    while (m_client != INVALID_SOCKET && (end = m_input.find('\n')) != std::string::npos) {
        std::string line = m_input.substr(0, end);
        m_input.erase(0, end + 1);
        handleLine(line);
    }
    // Checked after lines are taken out, so only an unterminated remainder over 1 MiB drops the
    // client.
    if (m_input.size() > kMaxLine)
        dropClient();
}

void TestBridge::handleLine(const std::string& line)
{
    if (!m_authenticated) {
        const std::string prefix = "TOKEN ";
        // rfind(prefix, 0) == 0 tests that the line starts with "TOKEN ". Any other first line, or
        // a wrong token, drops the client.
        if (line.rfind(prefix, 0) != 0 || !sameToken(line.substr(prefix.size()), m_token)) {
            dropClient();
            return;
        }
        m_authenticated = true;
        // onAuthenticated runs before the backlog is moved, so lines it sends reach m_output first
        // and go out ahead of the queued ones.
        if (onAuthenticated)
            onAuthenticated();
        while (!m_backlog.empty()) {
            m_output += m_backlog.front();
            m_backlog.pop_front();
        }
        flush();
        return;
    }
    if (onLine)
        onLine(line);
}

void TestBridge::sendLine(const std::string& line)
{
    // Queued entries already carry their '\n'. With 4096 queued, a new line evicts the oldest.
    if (m_client == INVALID_SOCKET || !m_authenticated) {
        if (m_backlog.size() >= kMaxBacklog)
            m_backlog.pop_front();
        m_backlog.push_back(line + "\n");
        return;
    }
    m_output += line;
    m_output += '\n';
    flush();
}

void TestBridge::flush()
{
    // Sends until the buffer is empty, erasing what each send accepted, so a partial send loops on
    // the rest. dropClient clears m_output, and the m_client check ends the loop.
    while (!m_output.empty() && m_client != INVALID_SOCKET) {
        const int n = send(m_client, m_output.data(), static_cast<int>(m_output.size()), 0);
        if (n <= 0) {
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                dropClient();
            return; // FD_WRITE comes when there is room again
        }
        m_output.erase(0, static_cast<size_t>(n));
    }
}

} // namespace tavix::stubapp
