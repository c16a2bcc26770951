/*
 * Runs the client's requests as coroutines on one QNetworkAccessManager and turns the answers into
 * video, playlist and stream records. send is the one place a request is made: it records the
 * reply for close(), caps the body, and aborts the reply when the deadline passes. postJson builds
 * on send and requires HTTP 200 and a JSON object. The public operations build request bodies with
 * webBody or a PlayerClientIdentity and read the answers with the helpers in YouTubeLinks.cpp. A
 * timeout from any step ends the whole operation, while other failures are sometimes retried or
 * passed over.
 */
#include "services/net/YouTubeClient.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "models/json/JsonRead.h"
#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/net/NetworkError.h"
#include "services/net/CappedReplyBody.h"

namespace {

using Kind = NetworkError::Kind;

QUrl apiUrl(const QString& name)
{
    return Endpoints::url(
        Endpoint::YouTube, QStringLiteral("/youtubei/v1/") + name + QStringLiteral("?prettyPrint=false"));
}

// A deadline that has passed gives 0 rather than a negative interval.
int remaining(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

NetworkError timedOut()
{
    return NetworkError(Kind::Timeout, QStringLiteral("YouTube did not answer in time"));
}

// Takes only a whole integer text above zero: "12345" gives 12345, while "0", "" and "12a" give
// none.
std::optional<qint64> digits(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

YouTubeClient::YouTubeClient(QObject* parent) : QObject(parent)
{}

YouTubeClient::~YouTubeClient()
{
    close();
}

// The flag is set first so that send refuses new requests. The loop walks a list taken out of
// m_inFlight, so nothing that runs during an abort can change the list being walked.
void YouTubeClient::close()
{
    m_closed = true;
    const QList<QPointer<QNetworkReply>> open = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply>& reply : open) {
        if (reply && !reply->isFinished())
            reply->abort();
    }
}

// Drops replies that are deleted or finished before adding the new one, so the list holds only
// what may still be open.
void YouTubeClient::track(QNetworkReply* reply)
{
    m_inFlight.removeIf([](const QPointer<QNetworkReply>& r) { return r.isNull() || r->isFinished(); });
    m_inFlight.append(reply);
}

// The checks run in order: closed client, then address, then deadline, all before any request is
// made. Only a missing HTTP status throws. Other statuses, such as 404, come back in the Exchange
// for the caller to judge.
QCoro::Task<YouTubeClient::Exchange> YouTubeClient::send(
    QNetworkRequest request, std::optional<QByteArray> body, QDeadlineTimer deadline)
{
    if (m_closed)
        throw NetworkError(Kind::Connection, QStringLiteral("the YouTube client is closed"));
    if (!HttpFetch::isFetchable(request.url()))
        throw NetworkError(Kind::Address, QStringLiteral("unsupported address"));
    if (deadline.hasExpired())
        throw timedOut();
    QPointer<QNetworkReply> reply = body ? m_net.post(request, *body) : m_net.get(request);
    track(reply);
    CappedReplyBody capped(reply, maxAnswerBytes);
    // The flag tells an abort by the deadline apart from other aborts, since both end the reply
    // with an error.
    auto expired = std::make_shared<bool>(false);
    QTimer limit;
    limit.setSingleShot(true);
    // The connection is made with the reply as its context, so it is dropped if the reply is
    // deleted first.
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, expired] {
        *expired = true;
        reply->abort();
    });
    limit.start(remaining(deadline));
    QNetworkReply* const answering = reply.data();
    // Resumes when the reply finishes, whether normally, with an error, or by the deadline's
    // abort.
    co_await answering;
    limit.stop();
    // The reply may be deleted while the coroutine is suspended, and the QPointer then reads null.
    if (!reply)
        throw NetworkError(Kind::Connection, QStringLiteral("request discarded"));
    // From here on the reply is released through deleteLater on every exit, including the throws
    // below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    // The deadline check comes before the cap check, so an answer that is both late and too long
    // is reported as a timeout.
    if (*expired)
        throw timedOut();
    if (capped.passed())
        throw NetworkError(Kind::Connection, QStringLiteral("YouTube sent more than %1 bytes").arg(maxAnswerBytes));
    Exchange exchange;
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status never got an answer, for example when the connection failed
    // or the request was aborted.
    if (exchange.status == 0)
        throw NetworkError(Kind::Connection, reply->errorString());
    exchange.contentRange = reply->rawHeader("Content-Range");
    exchange.body = capped.take();
    co_return exchange;
}

QCoro::Task<QJsonObject> YouTubeClient::postJson(
    QUrl url, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers, QDeadlineTimer deadline)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QCoro::Task<Exchange> sent = send(request, body, deadline);
    const Exchange answer = co_await std::move(sent);
    // Only exactly 200 counts as success. Any other status, 204 included, fails with the status
    // attached.
    if (answer.status != 200)
        throw NetworkError(Kind::Status, QStringLiteral("YouTube answered HTTP %1").arg(answer.status), answer.status);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw NetworkError(Kind::Format, QStringLiteral("YouTube sent an unreadable answer"));
    co_return document.object();
}

QCoro::Task<YouTubeVideo> YouTubeClient::getVideo(QString videoId, int limitMs)
{
    if (!isVideoId(videoId))
        throw NetworkError(Kind::Format, QStringLiteral("not a video id: %1").arg(videoId));
    const QByteArray body = JsonText::toJson(webBody({{QStringLiteral("videoId"), videoId}}));
    QCoro::Task<QJsonObject> posted = postJson(apiUrl(QStringLiteral("player")), body, {}, QDeadlineTimer(limitMs));
    const QJsonObject answer = co_await std::move(posted);
    const QJsonObject details = answer.value(QStringLiteral("videoDetails")).toObject();
    std::optional<YouTubeVideo> video = videoFromRenderer(details);
    // The answer must describe the same video that was asked for. Otherwise the site's
    // playabilityStatus reason is used, or a fixed text when that is empty.
    if (!video || video->id != videoId) {
        const QString reason =
            answer.value(QStringLiteral("playabilityStatus")).toObject().value(QStringLiteral("reason")).toString();
        throw NetworkError(Kind::Format, reason.isEmpty() ? QStringLiteral("video unavailable") : reason);
    }
    co_return *video;
}

QCoro::Task<YouTubePlaylist> YouTubeClient::getPlaylist(QString playlistId, int limitMs)
{
    const QByteArray body =
        JsonText::toJson(webBody({{QStringLiteral("browseId"), QStringLiteral("VL") + playlistId}}));
    QCoro::Task<QJsonObject> posted = postJson(apiUrl(QStringLiteral("browse")), body, {}, QDeadlineTimer(limitMs));
    const QJsonObject answer = co_await std::move(posted);
    // The title comes from the metadata renderer when there is one, and from the header renderer
    // otherwise.
    std::optional<QJsonObject> holder = YouTubeClient::firstObject(answer, QStringLiteral("playlistMetadataRenderer"));
    if (!holder)
        holder = YouTubeClient::firstObject(answer, QStringLiteral("playlistHeaderRenderer"));
    if (!holder)
        throw NetworkError(Kind::Format, QStringLiteral("playlist unavailable"));
    co_return YouTubePlaylist{playlistId, YouTubeClient::textOf(holder->value(QStringLiteral("title")))};
}

QCoro::Task<QList<YouTubeVideo>> YouTubeClient::playlistVideos(QString playlistId, int maxCount, int limitMs)
{
    // One deadline covers every page, unlike getVideo and the other single-request operations.
    // With pages of 100 and maxCount 150, two requests share limitMs: the second page adds 50 and
    // the loop ends. A maxCount of 0 or less makes no request at all.
    const QDeadlineTimer deadline(limitMs);
    QList<YouTubeVideo> videos;
    QByteArray body = JsonText::toJson(webBody({{QStringLiteral("browseId"), QStringLiteral("VL") + playlistId}}));
    QSet<QString> tokens;
    bool first = true;
    while (videos.size() < maxCount) {
        // The client may be deleted while a page is awaited. The QPointer detects that before any
        // member is read.
        QPointer<YouTubeClient> self(this);
        QCoro::Task<QJsonObject> posted = postJson(apiUrl(QStringLiteral("browse")), body, {}, deadline);
        const QJsonObject answer = co_await std::move(posted);
        if (!self)
            throw NetworkError(Kind::Connection, QStringLiteral("the YouTube client is gone"));
        const QList<QJsonObject> entries = YouTubeClient::allObjects(answer, QStringLiteral("playlistVideoRenderer"));
        // Only the first page can reveal a missing playlist. An empty later page simply ends the
        // loop below.
        if (first && entries.isEmpty()
            && !YouTubeClient::firstObject(answer, QStringLiteral("playlistMetadataRenderer"))
            && !YouTubeClient::firstObject(answer, QStringLiteral("playlistHeaderRenderer")))
            throw NetworkError(Kind::Format, QStringLiteral("playlist unavailable"));
        first = false;
        for (const QJsonObject& entry : entries) {
            // The count is of valid videos, so entries without a valid id do not use up maxCount.
            if (videos.size() >= maxCount)
                break;
            if (std::optional<YouTubeVideo> video = videoFromRenderer(entry))
                videos.append(*video);
        }
        const std::optional<QJsonObject> command =
            YouTubeClient::firstObject(answer, QStringLiteral("continuationCommand"));
        const QString token = command ? command->value(QStringLiteral("token")).toString() : QString();
        // A page that points back to one already read would loop for ever.
        if (token.isEmpty() || tokens.contains(token) || entries.isEmpty())
            break;
        tokens.insert(token);
        body = JsonText::toJson(webBody({{QStringLiteral("continuation"), token}}));
    }
    co_return videos;
}

QCoro::Task<QList<YouTubeVideo>> YouTubeClient::search(QString query, int limitMs)
{
    const QByteArray body =
        JsonText::toJson(webBody({{QStringLiteral("query"), query}, {QStringLiteral("params"), "EgIQAQ=="}}));
    QCoro::Task<QJsonObject> posted = postJson(apiUrl(QStringLiteral("search")), body, {}, QDeadlineTimer(limitMs));
    const QJsonObject answer = co_await std::move(posted);
    QList<YouTubeVideo> videos;
    // Reads one answer only. Entries without a valid id are dropped, so the list can be shorter
    // than the page.
    for (const QJsonObject& entry : YouTubeClient::allObjects(answer, QStringLiteral("videoRenderer"))) {
        if (std::optional<YouTubeVideo> video = videoFromRenderer(entry))
            videos.append(*video);
    }
    co_return videos;
}

QCoro::Task<std::optional<qint64>> YouTubeClient::probeSize(QString url, QDeadlineTimer deadline)
{
    QNetworkRequest request{QUrl(url)};
    // Asking for a single byte with no encoding makes a 206 answer report the total size of the
    // unencoded resource after the slash.
    request.setRawHeader("Range", "bytes=0-0");
    request.setRawHeader("Accept-Encoding", "identity");
    Exchange answer;
    try {
        QCoro::Task<Exchange> sent = send(request, std::nullopt, deadline);
        answer = co_await std::move(sent);
    } catch (const NetworkError& e) {
        // A timeout still ends the caller's operation. Any other failure only means the size is
        // unknown.
        if (e.timedOut())
            throw;
        co_return std::nullopt;
    }
    // "bytes 0-0/12345"
    const qsizetype slash = answer.contentRange.lastIndexOf('/');
    if (answer.status != 206 || slash < 0)
        co_return std::nullopt;
    co_return digits(QString::fromLatin1(answer.contentRange.mid(slash + 1).trimmed()));
}

QCoro::Task<QList<YouTubeAudioStream>> YouTubeClient::audioStreams(
    QString videoId, QList<PlayerClientIdentity> identities, int limitMs)
{
    if (!isVideoId(videoId))
        throw NetworkError(Kind::Format, QStringLiteral("not a video id: %1").arg(videoId));
    const QDeadlineTimer deadline(limitMs);
    // This error is what an empty identity list rethrows at the end.
    std::exception_ptr lastError =
        std::make_exception_ptr(NetworkError(Kind::Format, QStringLiteral("no player client")));
    for (const PlayerClientIdentity& identity : identities) {
        // ordered_json keeps insertion order, so the three members follow the identity's own. A
        // "videoId" the payload already has is overwritten where it stands.
        nlohmann::ordered_json payload = identity.payload;
        payload["videoId"] = videoId;
        payload["contentCheckOk"] = true;
        payload["racyCheckOk"] = true;
        QJsonObject answer;
        try {
            QCoro::Task<QJsonObject> posted =
                postJson(identity.endpoint, JsonText::toJson(payload), identity.headers, deadline);
            answer = co_await std::move(posted);
        } catch (const NetworkError& e) {
            // A timeout ends everything. Other failures are kept as lastError and the next
            // identity is tried.
            if (e.timedOut())
                throw;
            lastError = std::current_exception();
            continue;
        }
        const QJsonObject playability = answer.value(QStringLiteral("playabilityStatus")).toObject();
        if (playability.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            const QString reason = playability.value(QStringLiteral("reason")).toString();
            lastError = std::make_exception_ptr(
                NetworkError(Kind::Format, reason.isEmpty() ? QStringLiteral("video unplayable") : reason));
            continue;
        }
        // The first identity with status "OK" decides the result, even when it offers no usable
        // audio format.
        QList<YouTubeAudioStream> streams;
        const QJsonArray formats =
            answer.value(QStringLiteral("streamingData")).toObject().value(QStringLiteral("adaptiveFormats")).toArray();
        for (const QJsonValue& value : formats) {
            const QJsonObject format = value.toObject();
            const QString mime = format.value(QStringLiteral("mimeType")).toString().trimmed();
            const QString url = format.value(QStringLiteral("url")).toString();
            if (!mime.startsWith(QLatin1String("audio/")) || !HttpFetch::isFetchable(QUrl(url)))
                continue;
            YouTubeAudioStream stream;
            stream.url = url;
            // The first 6 characters are "audio/", so "audio/webm; codecs=\"opus\"" becomes
            // "webm".
            stream.container = mime.mid(6).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
            stream.bitrate = JsonRead::truncatedNumber(format.value(QStringLiteral("bitrate"))).value_or(0);
            std::optional<qint64> size = digits(format.value(QStringLiteral("contentLength")).toString());
            if (!size)
                size = digits(QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("clen")));
            // The probe uses the same deadline, so its timeout ends the whole call.
            if (!size) {
                QPointer<YouTubeClient> self(this);
                QCoro::Task<std::optional<qint64>> probed = probeSize(url, deadline);
                size = co_await std::move(probed);
                if (!self)
                    throw NetworkError(Kind::Connection, QStringLiteral("the YouTube client is gone"));
            }
            if (!size)
                continue;
            stream.size = *size;
            streams.append(stream);
        }
        co_return streams;
    }
    std::rethrow_exception(lastError);
}
