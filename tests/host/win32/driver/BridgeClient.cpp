/*
 * A test client for the Windows host over a loopback TCP connection with a line protocol. connect
 * reads the port from a file, sends a TOKEN line and waits for the ARGS line; after that, take
 * sorts each incoming line into arguments, events, replies or notes by its prefix, with channel
 * bytes carried as hex. The waiting methods (connect, call, waitForEvents, waitForNotes) read
 * lines through readLine until their own condition holds or a GetTickCount deadline passes.
 * Commands (SEND, SPAWN, HANDOFF, DIALOG, SETTLE) each go out as one line through writeLine.
 */
#include "tests/host/win32/driver/BridgeClient.h"

#include <ws2tcpip.h>

#include <fstream>

#include "channel/Codec.h"
#include "channel/DecodeError.h"
#include "host/win32/stubapp/Hex.h"
#include "tests/host/win32/driver/WineHostFixture.h"

namespace tavix::win32test {

using stubapp::fromHex;
using stubapp::toHex;

BridgeClient::BridgeClient()
{
    WSADATA data;
    // Each client starts Winsock 2.2 and the destructor pairs it with WSACleanup.
    WSAStartup(MAKEWORD(2, 2), &data);
}

BridgeClient::~BridgeClient()
{
    // The socket is closed before Winsock is cleaned up.
    disconnect();
    WSACleanup();
}

bool BridgeClient::connect(const std::wstring& portFile, const std::string& token, DWORD timeoutMs)
{
    int port = 0;
    // The port file may not exist yet; empty or non-numeric text gives 0 from atoi and the wait
    // goes on until a port from 1 to 65535 is read.
    const bool havePort = spinUntil(
        [&] {
            const std::string text = readFileText(portFile);
            port = text.empty() ? 0 : std::atoi(text.c_str());
            return port > 0 && port < 65536;
        },
        timeoutMs);
    if (!havePort)
        return false;
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    // The token is the first line the client sends.
    if (!writeLine("TOKEN " + token))
        return false;
    std::string line;
    // Succeeds only after an ARGS line; RECV and NOTE lines before it are kept as usual. Each
    // readLine here gets the whole timeoutMs again.
    while (!m_argumentsSeen) {
        if (!readLine(line, timeoutMs))
            return false;
        take(line);
    }
    return true;
}

void BridgeClient::disconnect()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

uint32_t BridgeClient::send(const std::string& method, channel::Value argument)
{
    const uint32_t id = m_nextId++;
    writeLine("SEND " + toHex(channel::encodeMessage(channel::MethodCall{id, method, std::move(argument)})));
    return id;
}

std::optional<channel::Reply> BridgeClient::call(const std::string& method, channel::Value argument, DWORD timeoutMs)
{
    const uint32_t id = send(method, std::move(argument));
    const DWORD deadline = GetTickCount() + timeoutMs;
    for (;;) {
        // Replies read while waiting for something else are found here first; a match is removed,
        // so each reply is returned once.
        for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
            if (it->id == id) {
                channel::Reply reply = *it;
                m_replies.erase(it);
                return reply;
            }
        }
        const DWORD now = GetTickCount();
        std::string line;
        // deadline - now is the time left: with 5000 ms given and 1200 ms gone, readLine waits at
        // most 3800 ms.
        if (now >= deadline || !readLine(line, deadline - now))
            return std::nullopt;
        take(line);
    }
}

std::vector<bool> BridgeClient::windowHiddenValues() const
{
    std::vector<bool> values;
    for (const channel::MethodCall& event : m_events) {
        // Events with a non-bool argument are left out.
        if (event.method == "windowHidden" && event.argument.isBool())
            values.push_back(event.argument.asBool());
    }
    return values;
}

std::vector<std::string> BridgeClient::mediaActions() const
{
    std::vector<std::string> actions;
    for (const channel::MethodCall& event : m_events) {
        if (event.method == "media" && event.argument.isString())
            actions.push_back(event.argument.asString());
    }
    return actions;
}

void BridgeClient::spawn(const std::wstring& commandLine)
{
    sendProcess("SPAWN ", commandLine);
}

void BridgeClient::handOff(const std::wstring& commandLine)
{
    sendProcess("HANDOFF ", commandLine);
}

void BridgeClient::sendProcess(const std::string& command, const std::wstring& commandLine)
{
    // The first call only measures the UTF-8 size; the second fills a buffer of exactly that many
    // bytes.
    const int bytes = WideCharToMultiByte(
        CP_UTF8, 0, commandLine.data(), static_cast<int>(commandLine.size()), nullptr, 0, nullptr, nullptr);
    std::vector<uint8_t> utf8(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, commandLine.data(), static_cast<int>(commandLine.size()),
        reinterpret_cast<char*>(utf8.data()), bytes, nullptr, nullptr);
    // Hex keeps the command line free of newlines, which would split the line.
    writeLine(command + toHex(utf8));
}

bool BridgeClient::waitForEvents(size_t count, DWORD timeoutMs)
{
    const DWORD deadline = GetTickCount() + timeoutMs;
    // count is the total of events received so far, not the number since this call.
    while (m_events.size() < count) {
        const DWORD now = GetTickCount();
        std::string line;
        if (now >= deadline || !readLine(line, deadline - now))
            return false;
        take(line);
    }
    return true;
}

void BridgeClient::showDialog()
{
    writeLine("DIALOG");
}

void BridgeClient::settleInput()
{
    writeLine("SETTLE");
}

bool BridgeClient::waitForNotes(size_t count, DWORD timeoutMs)
{
    const DWORD deadline = GetTickCount() + timeoutMs;
    // As with events, count is a total over the connection's whole life.
    while (m_notes.size() < count) {
        const DWORD now = GetTickCount();
        std::string line;
        if (now >= deadline || !readLine(line, deadline - now))
            return false;
        take(line);
    }
    return true;
}

void BridgeClient::take(const std::string& line)
{
    // rfind at position 0 tests for the prefix only.
    if (line.rfind("NOTE ", 0) == 0) {
        m_notes.push_back(line.substr(5));
        return;
    }
    if (line.rfind("ARGS ", 0) == 0) {
        // Bad hex still marks the arguments as seen, with none stored.
        if (auto bytes = fromHex(line.substr(5))) {
            const channel::Value list = channel::decodeValue(*bytes);
            for (const channel::Value& item : list.asList())
                m_arguments.push_back(item.asString());
        }
        m_argumentsSeen = true;
        return;
    }
    // Lines of any other kind are dropped.
    if (line.rfind("RECV ", 0) != 0)
        return;
    auto bytes = fromHex(line.substr(5));
    if (!bytes)
        return;
    // A decoded message that is not a call is taken as a reply.
    channel::Message message = channel::decodeMessage(*bytes);
    if (auto* call = std::get_if<channel::MethodCall>(&message))
        m_events.push_back(*call);
    else
        m_replies.push_back(std::get<channel::Reply>(message));
}

bool BridgeClient::readLine(std::string& line, DWORD timeoutMs)
{
    const DWORD deadline = GetTickCount() + timeoutMs;
    for (;;) {
        // A whole line already buffered is returned first, without its newline.
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        const DWORD now = GetTickCount();
        if (m_socket == INVALID_SOCKET || now >= deadline)
            return false;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_socket, &set);
        const DWORD wait = deadline - now;
        // Milliseconds to timeval: 3800 ms is 3 s and 800000 µs.
        timeval tv{static_cast<long>(wait / 1000), static_cast<long>((wait % 1000) * 1000)};
        // Winsock ignores select's first argument; a timeout or error returns false but keeps the
        // socket.
        if (select(0, &set, nullptr, nullptr, &tv) <= 0)
            return false;
        char buffer[4096];
        const int n = recv(m_socket, buffer, sizeof(buffer), 0);
        // The peer closed or the read failed: the socket is closed so later reads fail at once.
        if (n <= 0) {
            disconnect();
            return false;
        }
        m_buffer.append(buffer, static_cast<size_t>(n));
    }
}

bool BridgeClient::writeLine(const std::string& line)
{
    const std::string data = line + "\n";
    size_t sent = 0;
    // send may take part of the data, so the loop goes on from the first byte not yet sent.
    while (sent < data.size()) {
        const int n = ::send(m_socket, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace tavix::win32test
