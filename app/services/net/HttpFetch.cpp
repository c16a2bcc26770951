/*
 * Runs each GET or POST through one exchange coroutine. It refuses non-web addresses, caps the
 * body with CappedReplyBody, and aborts the reply on a single-shot timer. It packs the outcome
 * into an HttpAnswer instead of throwing. decodeBody turns a body into text using the content
 * type's charset or a fallback.
 */
#include "services/net/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QCoroNetworkReply>
#include <memory>

#include "services/net/CappedReplyBody.h"

QCoro::Task<HttpAnswer> HttpFetch::get(
    QNetworkAccessManager& net, QNetworkRequest request, int limitMs, qint64 maxBytes)
{
    return exchange(net, std::move(request), std::nullopt, limitMs, maxBytes);
}

QCoro::Task<HttpAnswer> HttpFetch::post(
    QNetworkAccessManager& net, QNetworkRequest request, QByteArray body, int limitMs, qint64 maxBytes)
{
    return exchange(net, std::move(request), std::move(body), limitMs, maxBytes);
}

QCoro::Task<HttpAnswer> HttpFetch::exchange(
    QNetworkAccessManager& net, QNetworkRequest request, std::optional<QByteArray> body, int limitMs, qint64 maxBytes)
{
    HttpAnswer answer;
    if (!isFetchable(request.url())) {
        answer.error = QNetworkReply::ProtocolUnknownError;
        answer.errorText = QStringLiteral("unsupported address");
        co_return answer;
    }
    QPointer<QNetworkReply> reply = body ? net.post(request, *body) : net.get(request);
    // Shared with the timer's handler so the outcome can tell an abort for the time limit from any
    // other failure.
    auto timedOut = std::make_shared<bool>(false);
    QTimer limit;
    limit.setSingleShot(true);
    // The reply is the connection's context, so the handler is dropped if the reply is deleted
    // before the limit passes.
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Attached before the event loop runs, so no arrival goes uncounted.
    CappedReplyBody capped(reply, maxBytes);
    limit.start(limitMs);
    // A raw pointer is awaited while the QPointer keeps watch for the reply being deleted during
    // the wait.
    QNetworkReply* const answering = reply.data();
    co_await answering;
    limit.stop();
    // A reply deleted while it was awaited leaves nothing to read; the answer keeps status 0.
    if (!reply) {
        answer.errorText = QStringLiteral("request discarded");
        co_return answer;
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    answer.timedOut = *timedOut;
    answer.tooLarge = capped.passed();
    // A refused answer carries only the flag and the text, with no status or body.
    if (answer.tooLarge) {
        answer.errorText = QStringLiteral("answer larger than %1 bytes").arg(maxBytes);
        co_return answer;
    }
    answer.error = reply->error();
    // After a timeout, error still holds the abort's code, but the text names the limit instead.
    answer.errorText = *timedOut ? QStringLiteral("timed out after %1 ms").arg(limitMs) : reply->errorString();
    if (!*timedOut) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // A body is kept only when an HTTP status arrived.
        if (answer.status > 0)
            answer.body = capped.take();
    }
    co_return answer;
}

QString HttpFetch::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray type = contentType.toLower();
    QByteArray charset;
    for (const QByteArray& part : type.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', QByteArray());
    }
    if (charset.isEmpty()) {
        const QByteArray mime = type.split(';').first().trimmed();
        // A suffix match makes types such as application/problem+json count as JSON.
        const bool json = mime == "application/json" || mime.endsWith("+json");
        charset = json ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder.decode(body);
}
