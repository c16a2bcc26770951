/*
 * Keeps at most one connection to the Discord client through a DiscordTransport and records in
 * m_connectedId the application id whose handshake opened it. setActivity drives each update: it
 * closes a connection made for another id, builds the command, lets connect open candidates in
 * order and send the handshake, then sends the command through writeFrame. Any failed write
 * disconnects, so the next attempt starts from a closed transport.
 */
#include "host/core/discord/DiscordPresence.h"

#include "host/core/discord/DiscordPayloads.h"

namespace tavix::host {

void DiscordPresence::setActivity(const std::string& applicationId, const std::string& title, const std::string& artist,
    int64_t startMs, int64_t endMs)
{
    if (applicationId.empty()) {
        disconnect();
        return;
    }
    // The handshake fixed the client id, so a connection opened for another id cannot carry this
    // command.
    if (m_transport.isOpen() && m_connectedId != applicationId)
        disconnect();

    // Raised whether or not the command is delivered; wraps rather than overflowing.
    m_nonce = static_cast<int32_t>(static_cast<uint32_t>(m_nonce) + 1u);
    // Built once before the loop, so a retry resends the same nonce.
    const std::string payload = discordActivityPayload(m_transport.processId(), m_nonce, title, artist, startMs, endMs);
    // Example: the first write fails, writeFrame disconnects, the second pass reconnects and
    // writes again; a second failure ends the call without a report.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_transport.isOpen() && !connect(applicationId))
            return;
        if (writeFrame(kDiscordCommand, payload))
            return;
    }
}

void DiscordPresence::disconnect()
{
    m_transport.close();
    m_connectedId.clear();
}

bool DiscordPresence::connect(const std::string& applicationId)
{
    const std::string handshake = discordHandshakePayload(applicationId);
    for (int i = 0; i < m_transport.candidateCount(); ++i) {
        if (!m_transport.open(i))
            continue;
        // Set before the handshake is written, because a failed write calls disconnect, which
        // clears it again before the next candidate is tried.
        m_connectedId = applicationId;
        if (writeFrame(kDiscordHandshake, handshake))
            return true;
    }
    // Reached when no candidate opened or every handshake write failed.
    disconnect();
    return false;
}

bool DiscordPresence::writeFrame(int32_t opcode, const std::string& payload)
{
    if (!m_transport.isOpen())
        return false;
    // Emptied before each write so the client's unread replies do not pile up.
    m_transport.drain();
    if (!m_transport.write(discordFrame(opcode, payload))) {
        disconnect();
        return false;
    }
    return true;
}

} // namespace tavix::host
