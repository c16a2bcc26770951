#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

#include "fakes/EndpointOverride.h"
#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

// Spotify's token service played on the fake peer: POST "/api/token" with the client-credentials
// grant and a Basic header of the expected keys gets a new token ("token-1", "token-2", ...);
// other keys get 400 {"error": "invalid_client"}. Points SPOTIFY_ACCOUNTS at itself while it
// lives.
class FakeSpotifyAccounts {
public:
    FakeSpotifyAccounts();

    FakeHttpPeer& peer() { return m_peer; }
    void setKeys(const QString& id, const QString& secret);
    // The "expires_in" of the answers; none leaves it out.
    void setExpiresIn(std::optional<int> seconds) { m_expiresIn = seconds; }
    // How many token requests arrived.
    int tokenRequests() const { return int(m_peer.requestsTo(QStringLiteral("/api/token")).size()); }
    bool issued(const QString& token) const { return m_issued.contains(token); }
    // Every token issued so far stops being valid.
    void revokeAll() { m_issued.clear(); }

private:
    PeerReply token(const PeerRequest& request);

    FakeHttpPeer m_peer;
    EndpointOverride m_override;
    QByteArray m_expected;
    std::optional<int> m_expiresIn = 3600;
    QSet<QString> m_issued;
    int m_serial = 0;
};

} // namespace tavix::test
