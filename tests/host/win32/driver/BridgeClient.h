#pragma once

#include <winsock2.h>

#include <optional>
#include <string>
#include <vector>

#include "channel/MethodCall.h"
#include "channel/Reply.h"
#include "channel/Value.h"

namespace tavix::win32test {

// The test's end of the stub app's loopback bridge: sends channel calls as the app and
// collects what the host sends back (replies and events).
class BridgeClient {
public:
    BridgeClient();
    ~BridgeClient();

    // Waits for the port file, connects to 127.0.0.1 and authenticates with the token; then the
    // app's entry arguments arrive.
    bool connect(const std::wstring& portFile, const std::string& token, DWORD timeoutMs);
    void disconnect();

    const std::vector<std::string>& arguments() const { return m_arguments; }

    // Sends a call and waits for its reply.
    std::optional<channel::Reply> call(
        const std::string& method, channel::Value argument = {}, DWORD timeoutMs = 15000);
    // Sends a call without waiting.
    uint32_t send(const std::string& method, channel::Value argument = {});

    // Has the stub app start `commandLine` as a child of the host process.
    void spawn(const std::wstring& commandLine);
    // Has the stub app hand `commandLine` to the desktop, as the app starts the installer.
    void handOff(const std::wstring& commandLine);

    // The host's events (its calls to the app) seen so far.
    const std::vector<channel::MethodCall>& events() const { return m_events; }
    std::vector<bool> windowHiddenValues() const;
    // The actions of the "media" events seen so far, in order.
    std::vector<std::string> mediaActions() const;
    // Reads until `count` events have come.
    bool waitForEvents(size_t count, DWORD timeoutMs);

    // Has the stub app show the system's file dialog over the window.
    void showDialog();
    // Has the stub app note "input taken" once the host's loop has taken the input sent so far.
    void settleInput();
    // The stub app's notes ("dialog shown", "dialog ended", "input taken") seen so far, in order.
    const std::vector<std::string>& notes() const { return m_notes; }
    // Reads until `count` notes have come, or the app's end of the bridge has gone.
    bool waitForNotes(size_t count, DWORD timeoutMs);

private:
    bool readLine(std::string& line, DWORD timeoutMs);
    bool writeLine(const std::string& line);
    void sendProcess(const std::string& command, const std::wstring& commandLine);
    void take(const std::string& line);

    SOCKET m_socket = INVALID_SOCKET;
    std::string m_buffer;
    std::vector<std::string> m_arguments;
    bool m_argumentsSeen = false;
    std::vector<channel::MethodCall> m_events;
    std::vector<channel::Reply> m_replies;
    std::vector<std::string> m_notes;
    uint32_t m_nextId = 1000;
};

} // namespace tavix::win32test
