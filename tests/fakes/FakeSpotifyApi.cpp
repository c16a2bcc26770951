/*
 * Plays the Spotify Web API's search. The constructor routes GET /v1/search to a handler that
 * accepts only a bearer token the given FakeSpotifyAccounts still holds as issued, and that
 * answers with the items set through setItems. The accounts object is held by reference and must
 * outlive this one.
 */
#include "fakes/FakeSpotifyApi.h"

namespace tavix::test {

// m_peer is declared before m_override, so its base address exists when the override is built.
FakeSpotifyApi::FakeSpotifyApi(FakeSpotifyAccounts& accounts)
    : m_override(Endpoint::SpotifyApi, m_peer.baseUrl()), m_accounts(accounts)
{
    m_peer.on("GET", QStringLiteral("/v1/search")).handle([this](const PeerRequest& r) {
        const QByteArray auth = r.header("Authorization");
        // "Bearer " is seven bytes, so mid(7) is the token itself; a token cleared by revokeAll is
        // rejected the same way as an unknown one.
        if (!auth.startsWith("Bearer ") || !m_accounts.issued(QString::fromUtf8(auth.mid(7))))
            return PeerReply::json(401,
                QJsonObject{{QStringLiteral("error"),
                    QJsonObject{{QStringLiteral("status"), 401},
                        {QStringLiteral("message"), QStringLiteral("Invalid access token")}}}});
        // m_items is read per request, so setItems may be called after construction.
        return PeerReply::json(
            200, QJsonObject{{QStringLiteral("tracks"), QJsonObject{{QStringLiteral("items"), m_items}}}});
    });
}

QJsonObject FakeSpotifyApi::track(const QString& id, const QString& name, const QStringList& artists,
    std::optional<qint64> durationMs, const QStringList& imageUrls)
{
    QJsonArray artistList;
    for (const QString& artist : artists)
        artistList.append(QJsonObject{{QStringLiteral("name"), artist}});
    QJsonArray images;
    for (const QString& url : imageUrls)
        images.append(QJsonObject{{QStringLiteral("url"), url}});
    QJsonObject item{{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
        {QStringLiteral("artists"), artistList},
        {QStringLiteral("album"), QJsonObject{{QStringLiteral("images"), images}}},
        {QStringLiteral("external_urls"),
            QJsonObject{{QStringLiteral("spotify"), QStringLiteral("https://open.spotify.com/track/") + id}}}};
    // The duration is stored as a double, the type QJsonValue keeps numbers in, and is left out
    // when absent.
    if (durationMs)
        item.insert(QStringLiteral("duration_ms"), double(*durationMs));
    return item;
}

} // namespace tavix::test
