#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "models/library/Lyrics.h"
#include "models/library/Song.h"
#include "services/media/LyricsQuery.h"

// An LRCLIB answer that was not usable: "lrclib " and the status, or the transport's text.
class LyricsHttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds a song's lyrics: the ".lrc" file beside a local file, the file's tags, the cache folder
// "lyrics" in the application-support folder, then LRCLIB. Results stay in memory for the run;
// parallel requests for one song share one lookup. Static members only.
class LyricsService {
public:
    static inline const QString productName = QStringLiteral("Tavix Music");
    static inline const QString makerWebsite = QStringLiteral("https://tavixmusic.app");
    static constexpr int cacheVersion = 2;
    static constexpr qint64 emptyEntryLifetimeMs = 259200LL * 1000;

    // The song's lyrics, or none. Never fails.
    static QCoro::Task<std::optional<Lyrics>> forSong(
        Song song, std::optional<std::chrono::milliseconds> duration = std::nullopt);

    // The ".lrc" file beside an audio file: the file name's extension replaced (a dot in a
    // folder name is left alone), or ".lrc" appended when the name has none.
    static QString sidecarPath(const QString& audioPath);
    // The cache file of a song id, or empty when there is no application-support folder.
    static QString cacheFilePath(const QString& songId);

    // The pieces of the online search.
    static QList<LyricsQuery> searchQueries(const QString& title, const QString& artist);
    // The chosen lyrics text of LRCLIB results, or none. `target` and `tolerance` in seconds.
    static std::optional<QString> pickBest(const QJsonArray& results, std::optional<double> target, double tolerance);
    static QString cleanTitle(const QString& text);
    static QString channelName(const QString& text);
    static QString primaryArtist(const QString& text);

    // One search request with the retry rule; throws LyricsHttpError.
    static QCoro::Task<QJsonArray> search(LyricsQuery query);

    // The whole-exchange limit of one request (12 s) and the pause before the retry (1.5 s).
    static void setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds retryPause);
    // Forgets the results of this run (tests: a fresh home folder).
    static void reset();

private:
    static QCoro::Task<std::optional<Lyrics>> find(Song song, std::optional<std::chrono::milliseconds> duration);
    static QCoro::Task<std::optional<Lyrics>> fromFile(QString path);
    // Whether the cache decided the lookup: the lyrics it holds (possibly none).
    static std::optional<std::optional<Lyrics>> fromCacheFile(const QString& file);
    static void writeCacheFile(const QString& file, const std::optional<QString>& text);
    static QCoro::Task<std::optional<QString>> fromLrclib(Song song, std::optional<std::chrono::milliseconds> duration);
    static QCoro::Task<QJsonArray> attempt(LyricsQuery query, int* status);
};
