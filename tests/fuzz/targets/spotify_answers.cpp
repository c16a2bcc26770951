// Spotify's answers on arbitrary bytes: the embed page (its entity and the tracks of a track,
// album or playlist) and the Web API's search answer. Tracks carry well-formed ids or none,
// lists stop at 100, and search results link to plain track pages with web thumbnails.
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/downloads/SongDownloader.h"
#include "services/search/MusicSearch.h"

namespace {

void checkTracks(const QJsonObject& entity)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9]{22}$"));
    const QString someId = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    for (const QString& kind : {QStringLiteral("track"), QStringLiteral("album"), QStringLiteral("playlist")}) {
        const QList<DownloadTrack> tracks = SongDownloader::tracksOfEntity(entity, kind, someId);
        FUZZ_CHECK(tracks.size() <= 100);
        for (const DownloadTrack& track : tracks) {
            FUZZ_CHECK(!track.spotifyId || track.spotifyId->isEmpty() || id.match(*track.spotifyId).hasMatch());
            FUZZ_CHECK(kind == QLatin1String("track") || !track.title.isEmpty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QRegularExpression trackPage(QStringLiteral("^https://open\\.spotify\\.com/track/[A-Za-z0-9]{22}$"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QJsonObject> entity = SongDownloader::entityOfEmbedPage(bytes))
        checkTracks(*entity);
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    checkTracks(doc.object());
    for (const SearchResult& result : MusicSearch::apiResults(doc.object())) {
        FUZZ_CHECK(trackPage.match(result.link).hasMatch());
        FUZZ_CHECK(result.source == SearchSource::spotify);
        if (result.thumbnailUrl) {
            const QUrl url(*result.thumbnailUrl);
            FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        }
    }
    return 0;
}
