#pragma once

#include <cstdint>
#include <string>

namespace tavix::host {

// The platform's side of the Discord connection: an ordered list of places where the client may
// listen (pipes on Windows, sockets on Linux) and blocking-or-bounded I/O on the one opened.
class DiscordTransport {
public:
    virtual ~DiscordTransport() = default;
    virtual int candidateCount() const = 0;
    // Opens candidate `index` (closing any open one); false when it does not open.
    virtual bool open(int index) = 0;
    virtual bool isOpen() const = 0;
    // Reads and drops everything the client has sent.
    virtual void drain() = 0;
    // Writes the whole frame; false when it could not (the caller then disconnects).
    virtual bool write(const std::string& bytes) = 0;
    virtual void close() = 0;
    virtual int64_t processId() const = 0;
};

// The host's Discord presence: connects with a handshake on the first candidate that takes it,
// sends one SET_ACTIVITY per call, and reconnects when the client went away or the id changed.
// The client's replies are drained unread.
class DiscordPresence {
public:
    explicit DiscordPresence(DiscordTransport& transport) : m_transport(transport) {}

    // An empty id ends the presence (closing ends the shown activity); otherwise up to two
    // attempts to deliver the command, the second on a fresh connection.
    void setActivity(const std::string& applicationId, const std::string& title, const std::string& artist,
        int64_t startMs, int64_t endMs);
    void disconnect();
    bool connect(const std::string& applicationId);
    bool writeFrame(int32_t opcode, const std::string& payload);

    bool isConnected() const { return m_transport.isOpen(); }
    const std::string& connectedId() const { return m_connectedId; }

private:
    DiscordTransport& m_transport;
    std::string m_connectedId;
    int32_t m_nonce = 0;
};

} // namespace tavix::host
