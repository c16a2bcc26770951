/*
 * Builds and shapes the fake peer's replies. Factories make plain, JSON, streamed and byte-range
 * answers. Chainable setters record delays, stalls, drops, chunking and closing, which
 * PeerConnection acts on when it writes the reply. Headers are kept as an ordered list of
 * name/value pairs and looked up case-insensitively.
 */
#include "fakes/PeerReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace tavix::test {

namespace {
// Accepts only plain digits, at most 18 of them, so the value always fits in qint64. Signs, spaces
// and empty text give nothing.
std::optional<qint64> parseCount(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}
} // namespace

PeerReply PeerReply::with(int status, QByteArray body, QByteArray contentType)
{
    PeerReply reply;
    reply.status = status;
    reply.body = std::move(body);
    // An empty content type adds no Content-Type header, as in with(416).
    if (!contentType.isEmpty())
        reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

// The body stays empty; streamBytes tells the connection how many generated bytes to send.
PeerReply PeerReply::stream(qint64 bytes, QByteArray contentType)
{
    PeerReply reply = with(200, {}, std::move(contentType));
    reply.streamBytes = bytes;
    return reply;
}

PeerReply PeerReply::json(int status, const QJsonValue& value)
{
    QByteArray bytes;
    if (value.isObject())
        bytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        bytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A bare scalar: write it as the single member of an array and strip the brackets.
        bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For example, 42 becomes "[42]" and then "42".
        bytes = bytes.mid(1, bytes.size() - 2);
    }
    return with(status, bytes, "application/json");
}

// Answers a single "bytes=" range of content. Anything it cannot parse, several ranges, or an end
// before the start gets the whole content as a 200 with Accept-Ranges.
PeerReply PeerReply::ranged(const PeerRequest& request, const QByteArray& content, const QByteArray& contentType)
{
    const qint64 size = content.size();
    PeerReply whole = with(200, content, contentType);
    whole.header("Accept-Ranges", "bytes");

    const QByteArray range = request.header("Range").trimmed();
    if (!range.startsWith("bytes=") || range.contains(','))
        return whole;
    const QByteArray byteRange = range.mid(6).trimmed();
    const qsizetype dash = byteRange.indexOf('-');
    if (dash < 0)
        return whole;
    const QByteArray firstText = byteRange.left(dash).trimmed();
    const QByteArray lastText = byteRange.mid(dash + 1).trimmed();

    qint64 first = 0;
    qint64 last = size - 1;
    // The suffix form "-N" takes the last N bytes: size 1000 with "bytes=-300" gives 700-999. An N
    // larger than the size starts at 0.
    if (firstText.isEmpty()) {
        const auto suffix = parseCount(lastText);
        if (!suffix)
            return whole;
        // A zero suffix or empty content can match nothing, so it falls through to 416.
        if (*suffix == 0 || size == 0)
            first = size; // unsatisfiable below
        else
            first = qMax<qint64>(0, size - *suffix);
    } else {
        const auto from = parseCount(firstText);
        if (!from)
            return whole;
        first = *from;
        if (!lastText.isEmpty()) {
            const auto to = parseCount(lastText);
            if (!to || *to < first)
                return whole;
            // An end past the content is clamped: size 1000 with "bytes=900-5000" gives 900-999,
            // and "bytes=200-" runs to 999.
            last = qMin(*to, size - 1);
        }
    }

    if (first >= size) {
        PeerReply refused = with(416);
        refused.header("Content-Range", "bytes */" + QByteArray::number(size));
        return refused;
    }
    // For example, size 1000 with "bytes=100-199" gives a 206 with 100 bytes and Content-Range
    // "bytes 100-199/1000".
    PeerReply part = with(206, content.mid(first, last - first + 1), contentType);
    part.header("Accept-Ranges", "bytes");
    part.header("Content-Range",
        "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size));
    return part;
}

// Appends, so a name set twice appears twice; headerValue finds the first one.
PeerReply& PeerReply::header(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

PeerReply& PeerReply::delayHead(int ms)
{
    headDelayMs = ms;
    return *this;
}

PeerReply& PeerReply::stallAfter(qint64 bytes)
{
    stallAfterBytes = bytes;
    return *this;
}

PeerReply& PeerReply::dropAfter(qint64 bytes)
{
    dropAfterBytes = bytes;
    return *this;
}

PeerReply& PeerReply::chunked(int size)
{
    // Sizes below 1 become 1, so the chunking loop in send always advances.
    chunkBytes = qMax(1, size);
    return *this;
}

PeerReply& PeerReply::closeConnection()
{
    closeAfter = true;
    return *this;
}

QByteArray PeerReply::headerValue(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool PeerReply::hasHeader(QByteArrayView name) const
{
    for (const auto& header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Used only when the reply has no reason of its own; codes not listed here get "Status".
QByteArray PeerReply::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace tavix::test
