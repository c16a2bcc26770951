#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "models/library/Lyrics.h"
#include "models/library/Song.h"
#include "services/common/SharedResult.h"
#include "services/media/LyricsQuery.h"

// An LRCLIB answer that was not usable: "lrclib " and the status, or the transport's text.
class LyricsHttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LyricsLimits {
    // The whole exchange of one request.
    std::chrono::milliseconds request{12000};
    // The pause before the one retry after a server error.
    std::chrono::milliseconds retryPause{1500};
};

// Finds a song's lyrics: the ".lrc" file beside a local file, the file's tags, the cache folder
// "lyrics" in the application-support folder, then LRCLIB. Results stay in memory as long as the
// service; parallel requests for one song share one lookup. A lookup still running when the
// service goes runs to its end on its own HTTP client: it writes the cache file and answers its
// callers, but no longer the service's memory.
class LyricsService : public QObject {
    Q_OBJECT
public:
    static inline const QString productName = QStringLiteral("Tavix Music");
    static inline const QString makerWebsite = QStringLiteral("https://tavixmusic.app");
    static constexpr int cacheVersion = 2;
    static constexpr qint64 emptyEntryLifetimeMs = 259200LL * 1000;
    // Byte cap of one search answer: twenty matches with their lyrics are some hundred KB.
    static constexpr qint64 maxAnswerBytes = 4LL * 1024 * 1024;

    explicit LyricsService(LyricsLimits limits = {}, QObject* parent = nullptr);
    ~LyricsService() override;

    // The song's lyrics, or none. Never fails.
    QCoro::Task<std::optional<Lyrics>> forSong(
        Song song, std::optional<std::chrono::milliseconds> duration = std::nullopt);

    // One search request with the retry rule; throws LyricsHttpError.
    QCoro::Task<QJsonArray> search(LyricsQuery query);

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

private:
    struct Client;
    using Result = std::optional<Lyrics>;

    // The lookups below hold the client, never the service: it may go while they wait.
    static QCoro::Task<> run(QPointer<LyricsService> self, std::shared_ptr<Client> client, Song song,
        std::optional<std::chrono::milliseconds> duration, SharedResult<Result> shared);
    static QCoro::Task<Result> find(
        std::shared_ptr<Client> client, Song song, std::optional<std::chrono::milliseconds> duration);
    static QCoro::Task<Result> fromFile(QString path);
    // Whether the cache decided the lookup: the lyrics it holds (possibly none).
    static std::optional<Result> fromCacheFile(const QString& file);
    static void writeCacheFile(const QString& file, const std::optional<QString>& text);
    static QCoro::Task<std::optional<QString>> fromLrclib(
        std::shared_ptr<Client> client, Song song, std::optional<std::chrono::milliseconds> duration);
    static QCoro::Task<QJsonArray> searchWith(std::shared_ptr<Client> client, LyricsQuery query);
    static QCoro::Task<QJsonArray> attempt(std::shared_ptr<Client> client, LyricsQuery query, int* status);

    std::shared_ptr<Client> m_client;
    QHash<QString, Result> m_memory;
    QHash<QString, SharedResult<Result>> m_pending;
};
