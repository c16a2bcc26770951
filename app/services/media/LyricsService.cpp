/*
 * Finds lyrics in layers. A per-service memory and a table of pending lookups come first, so each
 * song has at most one lookup running. A lookup tries the sidecar file and tags on a worker for
 * local songs, then a JSON cache file, then LRCLIB searches with one retry on server errors. A
 * search outcome, even none, is written to the cache file. The lookup pieces are static and hold
 * only the shared Client, and run reaches back to the service through a QPointer, so destroying
 * the service neither stops a lookup nor is touched by it.
 */
#include "services/media/LyricsService.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "models/json/JsonText.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/media/AudioTags.h"
#include "services/net/Endpoints.h"
#include "services/net/NetworkClient.h"
#include "services/net/CappedReplyBody.h"
#include "services/common/SharedResult.h"
#include "services/common/FutureAwaiter.h"
#include "services/common/WholeFile.h"

// What a lookup needs once it has started: it keeps the HTTP client alive until its last request
// is done, even when the service went meanwhile.
struct LyricsService::Client {
    explicit Client(LyricsLimits given) : limits(given) {}

    QNetworkAccessManager& http() { return network.http(); }

    const LyricsLimits limits;
    NetworkClient network;
};

namespace {

// Strict UTF-8: a sidecar file in another encoding is not lyrics we can show.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // A stateless decode of the whole file flags any invalid byte, so a file in another encoding
    // is rejected instead of shown with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A leading byte-order mark would otherwise become the first character of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

LyricsService::LyricsService(LyricsLimits limits, QObject* parent)
    : QObject(parent), m_client(std::make_shared<Client>(limits))
{}

LyricsService::~LyricsService() = default;

QCoro::Task<std::optional<Lyrics>> LyricsService::forSong(Song song, std::optional<std::chrono::milliseconds> duration)
{
    // A stored "none" is a hit too, so a song without lyrics is not looked up again while the
    // service lives.
    if (auto it = m_memory.constFind(song.id); it != m_memory.constEnd())
        co_return *it;
    // One lookup a song at a time: a second ask waits for the first one's answer.
    SharedResult<Result> shared;
    if (auto it = m_pending.constFind(song.id); it != m_pending.constEnd()) {
        shared = *it;
    } else {
        // The shared result is registered before run starts, so an ask arriving while run waits
        // finds it and joins.
        m_pending.insert(song.id, shared);
        Guard::start(run(this, m_client, std::move(song), duration, shared));
    }
    co_return co_await shared;
}

QCoro::Task<QJsonArray> LyricsService::search(LyricsQuery query)
{
    return searchWith(m_client, std::move(query));
}

QCoro::Task<> LyricsService::run(QPointer<LyricsService> self, std::shared_ptr<Client> client, Song song,
    std::optional<std::chrono::milliseconds> duration, SharedResult<Result> shared)
{
    // The id is copied before the song is moved into find, because it is still needed to update
    // memory and pending.
    const QString id = song.id;
    Result result;
    try {
        auto lookup = find(std::move(client), std::move(song), duration);
        result = co_await std::move(lookup);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure is no lyrics");
        // Any exception becomes "none", so everyone awaiting the shared result always gets an
        // answer.
        result.reset();
    }
    // Once the service is gone, self is null and only the waiting callers get the result.
    if (self) {
        self->m_memory.insert(id, result);
        self->m_pending.remove(id);
    }
    shared.resolve(result);
}

QString LyricsService::sidecarPath(const QString& audioPath)
{
    // Either kind of separator ends the folder part. "/m/song.mp3" gives "/m/song.lrc",
    // "/m/a.b/track" gives "/m/a.b/track.lrc", and "/m/.hidden" (dot at the name's start) gives
    // "/m/.hidden.lrc".
    const qsizetype nameStart =
        std::max(audioPath.lastIndexOf(QLatin1Char('/')), audioPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = audioPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart)
        return audioPath + QStringLiteral(".lrc");
    return audioPath.left(dot) + QStringLiteral(".lrc");
}

QString LyricsService::cacheFilePath(const QString& songId)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        return {};
    // The hex SHA-1 of the id gives a 40-character file name whatever characters the id holds.
    const QByteArray digest = QCryptographicHash::hash(songId.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(support).filePath(QStringLiteral("lyrics/") + QString::fromLatin1(digest) + QStringLiteral(".json"));
}

QCoro::Task<std::optional<Lyrics>> LyricsService::find(
    std::shared_ptr<Client> client, Song song, std::optional<std::chrono::milliseconds> duration)
{
    // For local songs, a sidecar or tag hit ends the lookup before the cache and the network. A
    // miss falls through.
    if (!song.isRemote()) {
        auto reading = fromFile(song.streamUrl);
        if (auto local = co_await std::move(reading))
            co_return local;
    }
    const QString cacheFile = cacheFilePath(song.id);
    if (!cacheFile.isEmpty()) {
        if (auto cached = fromCacheFile(cacheFile))
            co_return *cached;
    }
    std::optional<QString> text;
    try {
        auto online = fromLrclib(std::move(client), song, duration);
        text = co_await std::move(online);
    } catch (const std::exception& e) {
        qInfo("lyrics: %s", e.what());
        co_return std::nullopt;
    }
    // "Nothing found" is written too, as an empty entry that fromCacheFile honours for a limited
    // time.
    if (!cacheFile.isEmpty())
        writeCacheFile(cacheFile, text);
    co_return Lyrics::parse(text);
}

QCoro::Task<std::optional<Lyrics>> LyricsService::fromFile(QString path)
{
    // The file and tag reads run on a worker; only the text comes back.
    auto read = [](QString audio) -> std::optional<QString> {
        try {
            QFile sidecar(sidecarPath(audio));
            // A sidecar that exists but cannot be opened or is not UTF-8 ends the read with none,
            // without trying the tags. One that decodes but does not parse falls through to the
            // tags.
            if (sidecar.exists()) {
                if (!sidecar.open(QIODevice::ReadOnly))
                    return std::nullopt;
                const auto text = decodeUtf8(sidecar.readAll());
                if (!text)
                    return std::nullopt;
                if (Lyrics::parse(*text))
                    return text;
            }
            if (QFileInfo(audio).isFile())
                return AudioTags::lyrics(audio);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "an unreadable file has no lyrics");
        }
        return std::nullopt;
    };
    auto future = QtConcurrent::run(read, path);
    FutureAwaiter pending(future);
    const std::optional<QString> text = co_await pending;
    co_return Lyrics::parse(text);
}

// The outer none means the cache decides nothing: the file is missing, unreadable or malformed, or
// holds a stale empty entry.
std::optional<std::optional<Lyrics>> LyricsService::fromCacheFile(const QString& file)
{
    QFile in(file);
    if (!in.exists() || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject entry = doc.object();
    const QJsonValue at = entry.value(QStringLiteral("at"));
    const QJsonValue version = entry.value(QStringLiteral("v"));
    const QJsonValue lyrics = entry.value(QStringLiteral("lyrics"));
    // "at" and "v" may be absent, but when present they must be numbers.
    if ((!at.isUndefined() && !at.isDouble()) || (!version.isUndefined() && !version.isDouble()))
        return std::nullopt;
    // Stored text decides the lookup whatever its age or version.
    if (lyrics.isString())
        return std::optional<std::optional<Lyrics>>(Lyrics::parse(lyrics.toString()));
    if (!lyrics.isUndefined() && !lyrics.isNull())
        return std::nullopt;
    // An absent version counts as 1, below cacheVersion, and an absent "at" counts as 0, so such
    // empty entries never decide. Example: an empty v2 entry two days old has an age of 172800000
    // ms, under 259200000, and decides none. After three days the lookup runs again.
    const double v = version.isUndefined() ? 1 : version.toDouble();
    const qint64 writtenAt = at.isUndefined() ? 0 : qint64(at.toDouble());
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - writtenAt;
    if (v >= cacheVersion && age < emptyEntryLifetimeMs)
        return std::optional<std::optional<Lyrics>>(std::optional<Lyrics>());
    return std::nullopt;
}

void LyricsService::writeCacheFile(const QString& file, const std::optional<QString>& text)
{
    // If the folder cannot be made, nothing is written, but the lookup still returns its result.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    // No lyrics are stored as JSON null, which fromCacheFile reads as an empty entry.
    const nlohmann::ordered_json entry = nlohmann::ordered_json::object({
        {QStringLiteral("v"), cacheVersion},
        {QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch()},
        {QStringLiteral("lyrics"), text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json()},
    });
    WholeFile::write(file, JsonText::toJson(entry));
}

QCoro::Task<std::optional<QString>> LyricsService::fromLrclib(
    std::shared_ptr<Client> client, Song song, std::optional<std::chrono::milliseconds> duration)
{
    std::optional<double> target;
    // A zero duration counts as unknown, so no result is filtered by duration.
    if (duration && duration->count() != 0)
        target = double(duration->count()) / 1000.0;
    const QList<LyricsQuery> queries = searchQueries(song.title, song.artist);
    for (qsizetype i = 0; i < queries.size(); ++i) {
        auto searching = searchWith(client, queries[i]);
        const QJsonArray results = co_await std::move(searching);
        // Every query allows 15 seconds except a free-text query in last place, which allows 8.
        // Example: with five queries and the fifth free text, index 4 gets 8.
        const double tolerance = queries[i].isFreeText() && i == queries.size() - 1 ? 8 : 15;
        if (auto chosen = pickBest(results, target, tolerance))
            co_return chosen;
    }
    // If nothing matched, the first track-and-artist query is sent again with a 45-second
    // tolerance. This is only worth it when a target exists, because without one the tolerance is
    // never applied.
    if (target && !queries.isEmpty() && !queries.first().isFreeText()) {
        auto searching = searchWith(client, queries.first());
        const QJsonArray results = co_await std::move(searching);
        co_return pickBest(results, target, 45);
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonArray> LyricsService::searchWith(std::shared_ptr<Client> client, LyricsQuery query)
{
    int status = 0;
    try {
        auto first = attempt(client, query, &status);
        co_return co_await std::move(first);
    } catch (const LyricsHttpError&) {
        // attempt sets status before it throws. Transport failures (0), 4xx, and a 200 that is
        // oversized or not JSON are rethrown. Only 5xx gets the single retry after retryPause, and
        // a second failure propagates.
        if (status < 500)
            throw;
    }
    auto pause = QCoro::sleepFor(client->limits.retryPause);
    co_await std::move(pause);
    auto second = attempt(client, query, &status);
    co_return co_await std::move(second);
}

QCoro::Task<QJsonArray> LyricsService::attempt(std::shared_ptr<Client> client, LyricsQuery query, int* status)
{
    const QUrl url =
        QUrl::fromEncoded(Endpoints::base(Endpoint::Lrclib).toUtf8() + "/api/search?" + query.formEncoded());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("%1 (%2)").arg(productName, makerWebsite));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        client->http().get(request), [](QNetworkReply* r) { r->deleteLater(); });
    CappedReplyBody capped(reply.get(), maxAnswerBytes);
    QTimer limit;
    limit.setSingleShot(true);
    // When the timer fires it aborts the reply, which then has no HTTP status and is reported
    // below as a transport error.
    QObject::connect(&limit, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    limit.start(client->limits.request);
    auto answer = qCoro(reply.get());
    auto finished = answer.waitForFinished();
    co_await std::move(finished);
    limit.stop();

    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The size check comes before the status, so an oversized answer fails even with status 200.
    if (capped.passed())
        throw LyricsHttpError("lrclib: the answer is larger than " + std::to_string(maxAnswerBytes) + " bytes");
    if (*status == 0)
        throw LyricsHttpError((QStringLiteral("lrclib ") + reply->errorString()).toStdString());
    if (*status != 200)
        throw LyricsHttpError("lrclib " + std::to_string(*status));
    const QByteArray body = capped.take();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        co_return doc.isArray() ? doc.array() : QJsonArray();
    // QJsonDocument refuses a bare value such as null; that is still JSON, just no results.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        throw LyricsHttpError("lrclib: the answer is not JSON");
    co_return QJsonArray();
}
