#include "fakes/FakeSpotifyApi.h"

namespace tavix::test {

FakeSpotifyApi::FakeSpotifyApi(FakeSpotifyAccounts& accounts)
    : m_override(Endpoint::SpotifyApi, m_peer.baseUrl()), m_accounts(accounts)
{
    m_peer.on("GET", "/v1/search").handle([this](const PeerRequest& r) {
        const QByteArray auth = r.header("Authorization");
        if (!auth.startsWith("Bearer ") || !m_accounts.issued(QString::fromUtf8(auth.mid(7))))
            return PeerReply::json(
                401, QJsonObject{{"error", QJsonObject{{"status", 401}, {"message", "Invalid access token"}}}});
        return PeerReply::json(200, QJsonObject{{"tracks", QJsonObject{{"items", m_items}}}});
    });
}

QJsonObject FakeSpotifyApi::track(const QString& id, const QString& name, const QStringList& artists,
    std::optional<qint64> durationMs, const QStringList& imageUrls)
{
    QJsonArray artistList;
    for (const QString& artist : artists)
        artistList.append(QJsonObject{{"name", artist}});
    QJsonArray images;
    for (const QString& url : imageUrls)
        images.append(QJsonObject{{"url", url}});
    QJsonObject item{{"id", id}, {"name", name}, {"artists", artistList}, {"album", QJsonObject{{"images", images}}},
        {"external_urls", QJsonObject{{"spotify", QStringLiteral("https://open.spotify.com/track/") + id}}}};
    if (durationMs)
        item.insert("duration_ms", double(*durationMs));
    return item;
}

} // namespace tavix::test
