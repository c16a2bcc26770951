#include "services/downloads/SongDownloader.h"

#include <QDebug>
#include <algorithm>
#include <memory>

#include "services/common/IgnoredError.h"
#include "services/common/PartFile.h"
#include "services/downloads/RangedDownload.h"
#include "services/library/DownloadService.h"
#include "services/media/CoverArt.h"
#include "services/net/Endpoints.h"
#include "services/net/NetworkError.h"
#include "services/net/YouTubeClient.h"

namespace {

bool namesYouTube(const QString& text)
{
    return text.contains(QLatin1String("youtube.com")) || text.contains(QLatin1String("youtu.be"));
}

bool isTimeout(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError& e) {
        return e.timedOut();
    } catch (...) {
        // Only a network error can be a time-out.
        return false;
    }
}

// The engine's own limits turn a time-out into the key the user sees.
[[noreturn]] void rethrowEngineError(std::exception_ptr error)
{
    if (isTimeout(error))
        throw SongDownloaderException(QStringLiteral("dl_err_timeout"));
    std::rethrow_exception(error);
}

QPointer<YouTubeClient> usable(const QPointer<YouTubeClient>& client)
{
    if (!client)
        throw NetworkError(NetworkError::Kind::Connection, QStringLiteral("the YouTube client is gone"));
    return client;
}

nlohmann::ordered_json clientPayload(nlohmann::ordered_json client)
{
    return nlohmann::ordered_json::object(
        {{QStringLiteral("context"), nlohmann::ordered_json::object({{QStringLiteral("client"), std::move(client)}})}});
}

} // namespace

SongDownloader::SongDownloader(YouTubeClient& client, CoverArt& covers, QObject* parent)
    : SongDownloader(client, covers, Limits(), parent)
{}

SongDownloader::SongDownloader(YouTubeClient& client, CoverArt& covers, Limits limits, QObject* parent)
    : QObject(parent), m_client(&client), m_covers(covers), m_limits(limits)
{}

const QRegularExpression& SongDownloader::spotifyRe()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(open\.spotify\.com/(?:intl-[a-z-]+/)?(track|album|playlist)/([A-Za-z0-9]{22}))"));
    return pattern;
}

DownloadLinkInfo SongDownloader::classifyLink(const QString& link)
{
    const QString text = link.trimmed();
    const QRegularExpressionMatch spotify = spotifyRe().match(text);
    if (spotify.hasMatch())
        return {spotify.captured(1) != QLatin1String("track"), spotify.captured(1)};
    if (!namesYouTube(text))
        return {false, QStringLiteral("unknown")};
    if (YouTubeClient::parsePlaylistId(text))
        return {true, QStringLiteral("playlist")};
    return {false, QStringLiteral("video")};
}

QList<PlayerClientIdentity> SongDownloader::playerClients()
{
    const QUrl endpoint = Endpoints::url(Endpoint::YouTube, QStringLiteral("/youtubei/v1/player?prettyPrint=false"));
    const QString androidAgent = QStringLiteral("com.google.android.youtube/20.10.38 (Linux; U; Android 11) gzip");
    const auto android = [&](bool withSdk) {
        nlohmann::ordered_json client = nlohmann::ordered_json::object(
            {{QStringLiteral("clientName"), "ANDROID"}, {QStringLiteral("clientVersion"), "20.10.38"}});
        if (withSdk)
            client["androidSdkVersion"] = 30;
        client["userAgent"] = androidAgent;
        client["hl"] = "en";
        client["timeZone"] = "UTC";
        client["utcOffsetMinutes"] = 0;
        client["osName"] = "Android";
        client["osVersion"] = "11";
        return PlayerClientIdentity{QStringLiteral("ANDROID"), clientPayload(client), endpoint, {}};
    };
    const nlohmann::ordered_json vr = nlohmann::ordered_json::object({
        {QStringLiteral("clientName"), "ANDROID_VR"},
        {QStringLiteral("clientVersion"), "1.56.21"},
        {QStringLiteral("deviceModel"), "Quest 3"},
        {QStringLiteral("osVersion"), "12"},
        {QStringLiteral("osName"), "Android"},
        {QStringLiteral("androidSdkVersion"), "32"},
        {QStringLiteral("hl"), "en"},
        {QStringLiteral("timeZone"), "UTC"},
        {QStringLiteral("utcOffsetMinutes"), 0},
    });
    return {android(false), android(true),
        PlayerClientIdentity{QStringLiteral("ANDROID_VR"), clientPayload(vr), endpoint, {}}};
}

DownloadTrack SongDownloader::trackFromVideo(const YouTubeVideo& video)
{
    DownloadTrack track;
    const qsizetype split = video.title.indexOf(QStringLiteral(" - "));
    if (split >= 1) {
        track.artist = video.title.left(split).trimmed();
        track.title = video.title.mid(split + 3).trimmed();
    } else {
        static const QRegularExpression topic(QStringLiteral(R"(\s*-\s*Topic$)"));
        track.artist = QString(video.author).remove(topic).trimmed();
        track.title = video.title.trimmed();
    }
    track.durationMs = video.durationMs;
    track.videoId = video.id;
    track.coverUrls = {video.maxResThumbnail, video.highResThumbnail};
    return track;
}

std::optional<YouTubeVideo> SongDownloader::pickMatch(
    const QList<YouTubeVideo>& results, std::optional<qint64> durationMs)
{
    if (results.isEmpty())
        return std::nullopt;
    if (durationMs && *durationMs > 0) {
        for (const YouTubeVideo& video : results) {
            if (video.durationMs && qAbs(*video.durationMs - *durationMs) <= 15000)
                return video;
        }
    }
    return results.first();
}

QCoro::Task<std::optional<QString>> SongDownloader::collectionName(QString link)
{
    const QString text = link.trimmed();
    try {
        const QRegularExpressionMatch spotify = spotifyRe().match(text);
        if (spotify.hasMatch()) {
            if (spotify.captured(1) == QLatin1String("track"))
                co_return std::nullopt;
            QCoro::Task<QJsonObject> fetched = spotifyEntity(spotify.captured(1), spotify.captured(2));
            const QJsonObject entity = co_await std::move(fetched);
            for (const char* key : {"name", "title"}) {
                const QJsonValue value = entity.value(QLatin1String(key));
                if (value.isString())
                    co_return value.toString().trimmed();
            }
            co_return std::nullopt;
        }
        const std::optional<QString> playlist = YouTubeClient::parsePlaylistId(text);
        if (!playlist)
            co_return std::nullopt;
        QPointer<YouTubeClient> client = usable(m_client);
        QCoro::Task<YouTubePlaylist> got = client->getPlaylist(*playlist, m_limits.engineMs);
        const YouTubePlaylist found = co_await std::move(got);
        co_return found.title.trimmed();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "without a title the playlist gets the default name");
        co_return std::nullopt;
    }
}

QCoro::Task<QList<DownloadTrack>> SongDownloader::resolve(QString link)
{
    const QString text = link.trimmed();
    const QRegularExpressionMatch spotify = spotifyRe().match(text);
    if (spotify.hasMatch()) {
        const QString kind = spotify.captured(1);
        const QString id = spotify.captured(2);
        QCoro::Task<QJsonObject> fetched = spotifyEntity(kind, id);
        const QJsonObject entity = co_await std::move(fetched);
        const QList<DownloadTrack> tracks = tracksOfEntity(entity, kind, id);
        if (tracks.isEmpty())
            throw SongDownloaderException(QStringLiteral("dl_err_empty"));
        co_return tracks;
    }
    if (!namesYouTube(text))
        throw SongDownloaderException(QStringLiteral("dl_err_bad_link"));
    const std::optional<QString> playlist = YouTubeClient::parsePlaylistId(text);
    const std::optional<QString> video = YouTubeClient::parseVideoId(text);
    QPointer<YouTubeClient> client = usable(m_client);
    std::exception_ptr failure;
    QList<DownloadTrack> tracks;
    try {
        if (video) {
            QCoro::Task<YouTubeVideo> got = client->getVideo(*video, m_limits.engineMs);
            const YouTubeVideo found = co_await std::move(got);
            co_return QList<DownloadTrack>{trackFromVideo(found)};
        }
        if (!playlist)
            throw SongDownloaderException(QStringLiteral("dl_err_bad_link"));
        QCoro::Task<QList<YouTubeVideo>> listed = client->playlistVideos(*playlist, 100, m_limits.playlistListMs);
        const QList<YouTubeVideo> videos = co_await std::move(listed);
        for (const YouTubeVideo& v : videos)
            tracks.append(trackFromVideo(v));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowEngineError(failure);
    co_return tracks;
}

QCoro::Task<QString> SongDownloader::findVideo(DownloadTrack track)
{
    QPointer<YouTubeClient> client = usable(m_client);
    std::exception_ptr failure;
    QList<YouTubeVideo> results;
    try {
        QCoro::Task<QList<YouTubeVideo>> searched =
            client->search(track.artist + QStringLiteral(" - ") + track.title, m_limits.engineMs);
        results = co_await std::move(searched);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowEngineError(failure);
    const std::optional<YouTubeVideo> match = pickMatch(results.mid(0, 10), track.durationMs);
    if (!match)
        throw SongDownloaderException(QStringLiteral("dl_err_not_found"));
    co_return match->id;
}

QCoro::Task<LocalSong> SongDownloader::downloadWith(PlayerClientIdentity identity, QString videoId, DownloadTrack track,
    DownloadService& downloads, Progress onProgress)
{
    QPointer<YouTubeClient> client = usable(m_client);
    QList<YouTubeAudioStream> streams;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<YouTubeAudioStream>> asked = client->audioStreams(videoId, {identity}, m_limits.engineMs);
        streams = co_await std::move(asked);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowEngineError(failure);
    if (streams.isEmpty())
        throw SongDownloaderException(QStringLiteral("dl_err_no_audio"));
    if (std::any_of(streams.begin(), streams.end(),
            [](const YouTubeAudioStream& s) { return s.container == QLatin1String("mp4"); }))
        streams.removeIf([](const YouTubeAudioStream& s) { return s.container != QLatin1String("mp4"); });
    // Stable: of equal bitrates the manifest's first wins.
    std::stable_sort(streams.begin(), streams.end(),
        [](const YouTubeAudioStream& a, const YouTubeAudioStream& b) { return a.bitrate > b.bitrate; });
    const YouTubeAudioStream stream = streams.first();
    const QString extension = stream.container == QLatin1String("mp4") ? QStringLiteral("m4a") : QStringLiteral("webm");
    const std::unique_ptr<ByteStream> bytes = rangedDownload(stream.url, stream.size, m_limits.ranges);
    QCoro::Task<LocalSong> saved = downloads.saveStreamToLibrary(
        *bytes, stream.size, track.label() + QLatin1Char('.') + extension, track.artist, onProgress, track.title);
    LocalSong song = co_await std::move(saved);
    co_return song;
}

QCoro::Task<LocalSong> SongDownloader::download(
    DownloadTrack track, DownloadService& downloads, ClientFailed onClientFailed, Progress onProgress)
{
    QPointer<SongDownloader> self(this);
    QPointer<DownloadService> service(&downloads);
    const bool searched = !track.videoId;
    QString videoId;
    if (track.videoId) {
        videoId = *track.videoId;
    } else {
        QCoro::Task<QString> found = findVideo(track);
        videoId = co_await std::move(found);
    }
    std::exception_ptr lastError;
    std::optional<LocalSong> song;
    for (const PlayerClientIdentity& identity : playerClients()) {
        if (!self || !service)
            throw NetworkError(NetworkError::Kind::Connection, QStringLiteral("the download was discarded"));
        try {
            QCoro::Task<LocalSong> attempt = downloadWith(identity, videoId, track, *service, onProgress);
            song = co_await std::move(attempt);
        } catch (const KeptFileError&) {
            // The song file is already in place: another client would only write a second one.
            throw;
        } catch (...) {
            lastError = std::current_exception();
        }
        if (song)
            break;
        if (onClientFailed)
            onClientFailed(identity.clientName, lastError);
    }
    if (!song) {
        try {
            std::rethrow_exception(lastError);
        } catch (const SongDownloaderException&) {
            throw;
        } catch (...) {
            throw SongDownloaderException(
                isTimeout(lastError) ? QStringLiteral("dl_err_timeout") : QStringLiteral("dl_err_no_audio"));
        }
    }
    if (!self || !service)
        co_return *song;
    try {
        QStringList candidates = track.coverUrls;
        if (track.spotifyId) {
            QCoro::Task<std::optional<QString>> oembed = spotifyThumbnail(*track.spotifyId);
            const std::optional<QString> thumbnail = co_await std::move(oembed);
            if (thumbnail)
                candidates.append(*thumbnail);
        }
        if (track.coverUrls.isEmpty() && searched)
            candidates.append(YouTubeClient::thumbnail(videoId, QStringLiteral("hqdefault")));
        if (!service)
            co_return *song;
        QCoro::Task<std::optional<QString>> attached = service->attachCover(*song, candidates);
        const std::optional<QString> image = co_await std::move(attached);
        if (image)
            m_covers.setOverride(song->path, *image);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a cover never fails the download");
    }
    co_return *song;
}
