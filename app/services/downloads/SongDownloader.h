#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "models/library/LocalSong.h"
#include "services/downloads/DownloadLinkInfo.h"
#include "services/downloads/DownloadTrack.h"
#include "services/downloads/RangedDownload.h"
#include "services/downloads/SongDownloaderException.h"
#include "services/net/YouTubeClient.h"

class CoverArt;
class DownloadService;

// The built-in download engine: a Spotify or YouTube link becomes tracks, and one track at a
// time becomes a song in the music folder (found on YouTube, its best audio-only stream
// fetched in ranges and stored as it comes, a cover attached). The caller owns the client and
// closes it when the run ends; the engine never does. An attached cover replaces the song's
// picture in `covers`, which outlives the music folder's owner.
//
//     YouTubeClient client;
//     SongDownloader engine(client, covers);
//     const QList<DownloadTrack> tracks = co_await engine.resolve(link);
//     for (const DownloadTrack& t : tracks)
//         LocalSong song = co_await engine.download(t, downloads, onClientFailed, onProgress);
//     client.close();
//
// Failures the user sees are SongDownloaderExceptions (a localisation key); errors of the
// YouTube client or the network while resolving pass on as they are.
class SongDownloader : public QObject {
    Q_OBJECT
public:
    // Time limits; tests shorten them.
    struct Limits {
        int engineMs = 25000;          // video, playlist, search, manifest
        int playlistListMs = 60000;    // every video of a playlist
        int spotifyMs = 20000;         // the embed page (a plain limit)
        int oembedMs = 10000;          // the Spotify cover
        RangedDownload::Limits ranges; // the audio stream
    };
    // Byte caps of the Spotify answers: an embed page, even of a long playlist, is about 1 MB;
    // an oEmbed answer is well under 1 KB.
    static constexpr qint64 maxEmbedPageBytes = 16LL * 1024 * 1024;
    static constexpr qint64 maxOembedBytes = 64 * 1024;

    using ClientFailed = std::function<void(const QString& clientName, std::exception_ptr error)>;
    using Progress = std::function<void(double fraction)>;

    SongDownloader(YouTubeClient& client, CoverArt& covers, QObject* parent = nullptr);
    SongDownloader(YouTubeClient& client, CoverArt& covers, Limits limits, QObject* parent = nullptr);
    // Takes effect from the next request.
    void setLimits(Limits limits) { m_limits = limits; }

    YouTubeClient* client() const { return m_client; }

    static DownloadLinkInfo classifyLink(const QString& link);
    // The name of a Spotify album or playlist or of a YouTube playlist, or none. Never fails.
    QCoro::Task<std::optional<QString>> collectionName(QString link);
    // The tracks of the link, in the order of its album or playlist.
    QCoro::Task<QList<DownloadTrack>> resolve(QString link);
    // Downloads the track into the music folder through the three player clients in turn;
    // yields the recorded song. onClientFailed hears of every client that failed before the
    // next is tried; onProgress gets the received share after every chunk and 1 at the end.
    QCoro::Task<LocalSong> download(
        DownloadTrack track, DownloadService& downloads, ClientFailed onClientFailed, Progress onProgress);

    // The player-client identities, in the order they are tried.
    static QList<PlayerClientIdentity> playerClients();
    // A track of a YouTube video: "Artist - Title" splits at the first " - " after the start.
    static DownloadTrack trackFromVideo(const YouTubeVideo& video);
    // The search result for a track: the first within 15 s of its known duration, else the
    // first; none without results.
    static std::optional<YouTubeVideo> pickMatch(const QList<YouTubeVideo>& results, std::optional<qint64> durationMs);
    // The tracks of a Spotify entity of this kind ("track", "album", "playlist").
    static QList<DownloadTrack> tracksOfEntity(const QJsonObject& entity, const QString& kind, const QString& id);
    // The entity inside an embed page: the "__NEXT_DATA__" script's props.pageProps.state.data.entity.
    static std::optional<QJsonObject> entityOfEmbedPage(const QByteArray& page);

    // Spotify web player links: group 1 the kind, group 2 the 22-character id.
    static const QRegularExpression& spotifyRe();

private:
    QCoro::Task<QJsonObject> spotifyEntity(QString kind, QString id);
    QCoro::Task<QString> findVideo(DownloadTrack track);
    QCoro::Task<std::optional<QString>> spotifyThumbnail(QString spotifyId);
    QCoro::Task<LocalSong> downloadWith(PlayerClientIdentity identity, QString videoId, DownloadTrack track,
        DownloadService& downloads, Progress onProgress);

    QPointer<YouTubeClient> m_client;
    CoverArt& m_covers;
    Limits m_limits;
    QNetworkAccessManager m_net;
};
