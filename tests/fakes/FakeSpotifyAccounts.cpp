/*
 * Plays Spotify's token service. The constructor routes POST /api/token to token, which checks the
 * Basic header, the body and the content type. It issues numbered tokens and records them in
 * m_issued, where FakeSpotifyApi checks them.
 */
#include "fakes/FakeSpotifyAccounts.h"

#include <QJsonObject>

namespace tavix::test {

// m_peer is declared before m_override, so the peer is already listening when its base address is
// read here.
FakeSpotifyAccounts::FakeSpotifyAccounts() : m_override(Endpoint::SpotifyAccounts, m_peer.baseUrl())
{
    setKeys(QStringLiteral("client-id"), QStringLiteral("client-secret"));
    m_peer.on("POST", QStringLiteral("/api/token")).handle([this](const PeerRequest& r) { return token(r); });
}

void FakeSpotifyAccounts::setKeys(const QString& id, const QString& secret)
{
    // With the defaults this is "Basic " followed by the Base64 of "client-id:client-secret".
    m_expected = "Basic " + (id + QLatin1Char(':') + secret).toUtf8().toBase64();
}

PeerReply FakeSpotifyAccounts::token(const PeerRequest& request)
{
    // All three must match byte for byte, so a body with any extra parameter is rejected.
    if (request.header("Authorization") != m_expected || request.body != "grant_type=client_credentials"
        || request.header("Content-Type") != "application/x-www-form-urlencoded")
        return PeerReply::json(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_client")}});
    // The serial rises only for accepted requests, so the first good one gets "token-1" even after
    // rejected attempts.
    const QString token = QStringLiteral("token-%1").arg(++m_serial);
    m_issued.insert(token);
    QJsonObject answer{
        {QStringLiteral("access_token"), token}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
    if (m_expiresIn)
        answer.insert(QStringLiteral("expires_in"), *m_expiresIn);
    return PeerReply::json(200, answer);
}

} // namespace tavix::test
