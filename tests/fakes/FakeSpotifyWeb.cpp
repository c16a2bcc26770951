/*
 * Plays Spotify's public web pages. It serves embed pages that carry an entity in the page's JSON
 * data, and oEmbed answers that give a track's thumbnail. Each setter adds a route on the peer, so
 * a later call for the same page or track takes over from an earlier one. The static builders
 * produce the entity objects those pages carry.
 */
#include "fakes/FakeSpotifyWeb.h"

#include <QJsonDocument>
#include <QUrl>

namespace tavix::test {

FakeSpotifyWeb::FakeSpotifyWeb() : m_override(Endpoint::SpotifyWeb, m_peer.baseUrl())
{
    // Replaces the default "no route" body with "not found", still with status 404.
    m_peer.fallback().reply(404, "not found");
}

QByteArray FakeSpotifyWeb::embedPage(const QJsonObject& entity)
{
    // The entity sits at props.pageProps.state.data.entity inside the JSON of the script whose id
    // is __NEXT_DATA__; the other markup only surrounds it.
    const QJsonObject data{{QStringLiteral("props"),
        QJsonObject{{QStringLiteral("pageProps"),
            QJsonObject{{QStringLiteral("state"),
                QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("entity"), entity}}}}}}}}}};
    return "<!DOCTYPE html><html><head><script src=\"/x.js\"></script></head><body><div id=\"root\"></div>\n"
           "<script id=\"__NEXT_DATA__\" type=\"application/json\">\n"
        + QJsonDocument(data).toJson(QJsonDocument::Indented) + "\n</script></body></html>";
}

void FakeSpotifyWeb::setEntity(const QString& kind, const QString& id, const QJsonObject& entity)
{
    setPage(kind, id, 200, embedPage(entity));
}

void FakeSpotifyWeb::setPage(const QString& kind, const QString& id, int status, const QByteArray& html)
{
    // For kind "track" and id "abc" the route is GET /embed/track/abc, and the path is compared
    // exactly.
    m_peer.on("GET", QStringLiteral("/embed/%1/%2").arg(kind, id)).reply(status, html, "text/html; charset=utf-8");
}

void FakeSpotifyWeb::setThumbnail(const QString& trackId, const QString& thumbnailUrl)
{
    const QString url = QStringLiteral("https://open.spotify.com/track/") + trackId;
    m_peer
        .onMatch([url](const PeerRequest& r) {
            // Any method matches, but the raw query must be exactly "url=" followed by the
            // unencoded track address. A client that percent-encodes the address, or adds another
            // parameter, falls through to the 404 fallback.
            return r.path == QLatin1String("/oembed") && r.rawQuery == "url=" + url.toUtf8();
        })
        .replyJson(200,
            QJsonObject{
                {QStringLiteral("thumbnail_url"), thumbnailUrl}, {QStringLiteral("title"), QStringLiteral("x")}});
}

void FakeSpotifyWeb::setEncodedThumbnail(const QString& trackId, const QString& thumbnailUrl)
{
    // Here the address is percent-encoded, so ':' and '/' must arrive as %3A and %2F.
    const QByteArray query =
        "url=" + QUrl::toPercentEncoding(QStringLiteral("https://open.spotify.com/track/") + trackId);
    m_peer.onMatch([query](const PeerRequest& r) { return r.path == QLatin1String("/oembed") && r.rawQuery == query; })
        .replyJson(200,
            QJsonObject{
                {QStringLiteral("thumbnail_url"), thumbnailUrl}, {QStringLiteral("title"), QStringLiteral("x")}});
}

QJsonObject FakeSpotifyWeb::track(const QString& name, const QStringList& artists, std::optional<double> durationMs)
{
    QJsonArray list;
    for (const QString& artist : artists)
        list.append(QJsonObject{{QStringLiteral("name"), artist}});
    QJsonObject entity{{QStringLiteral("name"), name}, {QStringLiteral("artists"), list}};
    // Duration is added only when given, so tests can send entities without one.
    if (durationMs)
        entity.insert(QStringLiteral("duration"), *durationMs);
    return entity;
}

QJsonObject FakeSpotifyWeb::collection(const QString& name, const QJsonArray& trackList)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("trackList"), trackList}};
}

QJsonObject FakeSpotifyWeb::entry(
    const QString& title, const QString& artist, double durationMs, const QString& trackId)
{
    // The artist goes in subtitle, and the track is named by a spotify:track: URI built from its
    // id.
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), artist},
        {QStringLiteral("duration"), durationMs}, {QStringLiteral("uri"), QStringLiteral("spotify:track:") + trackId}};
}

} // namespace tavix::test
