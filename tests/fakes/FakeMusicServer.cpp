/*
 * Plays a music server on a FakeHttpPeer. The constructor registers the health and song-list
 * routes. addSong appends a song object to m_songs and serves its file bytes at its download path.
 */
#include "fakes/FakeMusicServer.h"

namespace tavix::test {

FakeMusicServer::FakeMusicServer()
{
    m_peer.on("GET", QStringLiteral("/api/health")).replyJson(200, QJsonObject{{QStringLiteral("ok"), true}});
    // The handler reads m_songs at request time, so songs added after construction appear in the
    // list.
    m_peer.on("GET", QStringLiteral("/api/songs")).handle([this](const PeerRequest&) {
        return PeerReply::json(200, QJsonObject{{QStringLiteral("songs"), m_songs}});
    });
}

QJsonObject FakeMusicServer::addSong(
    const QString& id, const QString& title, const QString& artist, const QByteArray& bytes, bool absoluteAddresses)
{
    // For id "7" the prefix is "/api/songs/7", or the peer's base address followed by that. Only
    // the /file address gets a route here, so cover and stream requests reach the fallback unless
    // a test routes them.
    const QString prefix = (absoluteAddresses ? baseUrl() : QString()) + QStringLiteral("/api/songs/") + id;
    QJsonObject song{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), QStringLiteral("Album ") + id},
        {QStringLiteral("duration"), 180},
        {QStringLiteral("coverUrl"), prefix + QStringLiteral("/cover")},
        {QStringLiteral("streamUrl"), prefix + QStringLiteral("/stream")},
        {QStringLiteral("downloadUrl"), prefix + QStringLiteral("/file")},
    };
    m_songs.append(song);
    serveFile(QStringLiteral("/api/songs/") + id + QStringLiteral("/file"), bytes);
    return song;
}

PeerRoute& FakeMusicServer::serveFile(const QString& path, const QByteArray& bytes)
{
    // Returns the route so a caller can chain further behaviour onto it.
    return m_peer.on("GET", path).serveBytes(bytes, "audio/mpeg");
}

} // namespace tavix::test
