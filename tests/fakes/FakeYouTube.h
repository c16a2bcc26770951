#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "fakes/EndpointOverride.h"
#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

// YouTube's internal JSON API played on the fake peer, with the image host on a second peer.
// Points the YOUTUBE and YOUTUBE_IMAGES endpoints at them while it lives. It answers the
// members that YouTubeClient reads (see its header):
//
//     FakeYouTube yt;
//     yt.addVideo({ "dQw4w9WgXcQ", "Artist - Song", "Artist - Topic", 212 });
//     yt.setFormats("ANDROID", "dQw4w9WgXcQ", { yt.audio("audio/mp4", 128000, bytes) });
//     yt.setPlayerStatus("ANDROID", 403);        // that client's player POST fails
//     yt.addPlaylist("PLx", "Mix", ids, 40);      // 40 entries a page, continuation tokens
//     yt.setSearch({ ids... });                   // every search answers these, in order
//     yt.images().on("GET", "/vi/dQw4w9WgXcQ/hqdefault.jpg").reply(200, png);
//
// - POST /youtubei/v1/player: "WEB" gets the video's details (unknown: no "videoDetails");
//   any other clientName gets "playabilityStatus" OK and the formats set for that client and
//   video (else those set for "*"), or the status or delay set for that client.
// - POST /youtubei/v1/browse: the playlist's first page by "browseId" ("VL" + id), further
//   pages by "continuation"; unknown ids: an answer without any renderer.
// - POST /youtubei/v1/search: "videoRenderer" entries of the search results.
// - Stream bytes are served with Range support under "/videoplayback/<n>" on the site peer.
class FakeYouTube {
public:
    struct Video {
        QString id;
        QString title;
        QString author;
        std::optional<int> seconds;
    };
    struct Format {
        QString mimeType; // "audio/mp4; codecs=\"mp4a.40.2\"", "audio/webm; codecs=\"opus\"", "video/mp4"
        qint64 bitrate = 0;
        QString url;
        std::optional<qint64> contentLength;
    };

    FakeYouTube();

    FakeHttpPeer& site() { return m_site; }
    FakeHttpPeer& images() { return m_images; }

    void addVideo(const Video& video) { m_videos.insert(video.id, video); }
    void addPlaylist(const QString& id, const QString& title, const QStringList& videoIds, int pageSize = 100);
    void setSearch(const QStringList& videoIds) { m_search = videoIds; }

    void setFormats(const QString& clientName, const QString& videoId, const QList<Format>& formats);
    // The player POST of this client answers this status (0: normal again).
    void setPlayerStatus(const QString& clientName, int status) { m_playerStatus.insert(clientName, status); }
    void setPlayerDelay(const QString& clientName, int ms) { m_playerDelay.insert(clientName, ms); }

    // Serves `bytes` with Range support and gives an audio format that points at them
    // (contentLength set unless `withLength` is false). Returns its address in `url`.
    Format audio(const QString& mimeType, qint64 bitrate, const QByteArray& bytes, bool withLength = true);
    // The route that serves the n-th stream made by audio() (1, 2, ...): to shape its answers.
    QString streamPath(int n) const { return QStringLiteral("/videoplayback/%1").arg(n); }

    // The raw bodies of the player POSTs, in arrival order.
    QList<QByteArray> playerBodies() const;
    // The clientName of every player POST, in arrival order.
    QStringList playerClients() const;

    static QJsonObject renderer(const Video& video, bool playlistStyle);

private:
    PeerReply player(const PeerRequest& request);
    PeerReply browse(const PeerRequest& request);
    PeerReply search(const PeerRequest& request);
    PeerReply page(const QString& playlistId, int offset);

    FakeHttpPeer m_site;
    FakeHttpPeer m_images;
    EndpointOverride m_siteOverride;
    EndpointOverride m_imagesOverride;
    QHash<QString, Video> m_videos;
    struct Playlist {
        QString title;
        QStringList ids;
        int pageSize;
    };
    QHash<QString, Playlist> m_playlists;
    QStringList m_search;
    QHash<QString, QList<Format>> m_formats; // key: clientName + "/" + videoId
    QHash<QString, int> m_playerStatus;
    QHash<QString, int> m_playerDelay;
    int m_streams = 0;
};

} // namespace tavix::test
