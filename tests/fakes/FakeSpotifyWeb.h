#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "fakes/EndpointOverride.h"
#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

// Spotify's web pages played on the fake peer: embed pages ("/embed/<kind>/<id>") that carry an
// entity in their "__NEXT_DATA__" script, and oEmbed ("/oembed?url=..."). Points the
// SPOTIFY_WEB endpoint at itself while it lives.
//
//     FakeSpotifyWeb spotify;
//     spotify.setEntity("track", id, FakeSpotifyWeb::track("Song", { "A", "B" }, 200000));
//     spotify.setPage("album", id, 200, "<html>no data</html>");
//     spotify.setThumbnail(id, "http://127.0.0.1:PORT/cover.jpg");   // oEmbed "thumbnail_url"
class FakeSpotifyWeb {
public:
    FakeSpotifyWeb();

    FakeHttpPeer& peer() { return m_peer; }

    void setEntity(const QString& kind, const QString& id, const QJsonObject& entity);
    void setPage(const QString& kind, const QString& id, int status, const QByteArray& html);
    // oEmbed for the track: 200 with this "thumbnail_url".
    void setThumbnail(const QString& trackId, const QString& thumbnailUrl);
    // The same for a request whose address is fully percent-encoded ("url=https%3A%2F%2F...").
    void setEncodedThumbnail(const QString& trackId, const QString& thumbnailUrl);

    // An embed page around the entity, as the site nests it.
    static QByteArray embedPage(const QJsonObject& entity);
    static QJsonObject track(const QString& name, const QStringList& artists, std::optional<double> durationMs);
    // An album or playlist entity; entries are {"title", "subtitle", "duration", "uri"}.
    static QJsonObject collection(const QString& name, const QJsonArray& trackList);
    static QJsonObject entry(const QString& title, const QString& artist, double durationMs, const QString& trackId);

private:
    FakeHttpPeer m_peer;
    EndpointOverride m_override;
};

} // namespace tavix::test
