#pragma once

#include <QByteArray>
#include <QJsonValue>

#include "fakes/PeerRequest.h"

namespace tavix::test {

// What the fake peer sends back for one request, and how it misbehaves while sending it.
// Content-Length, Transfer-Encoding and Connection are added unless given in `headers`, so a
// test can also send a lying length on purpose.
struct PeerReply {
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    HeaderList headers;
    QByteArray body;
    int headDelayMs = 0;         // wait this long before the status line
    qint64 stallAfterBytes = -1; // send the head and this many body bytes, then go silent
    qint64 dropAfterBytes = -1;  // send the head and this many body bytes, then close
    int chunkBytes = 0;          // > 0: Transfer-Encoding: chunked, in chunks of this size
    bool closeAfter = false;     // close the connection after this reply
    // >= 0: the body is this many filler bytes, made as the client takes them (chunked unless
    // a Content-Length is given), for answers too large to hold; `body` is then unused.
    qint64 streamBytes = -1;

    static PeerReply with(int status, QByteArray body = {}, QByteArray contentType = {});
    static PeerReply json(int status, const QJsonValue& value);
    // A 200 whose body is `bytes` filler bytes, sent as fast as the client takes them.
    static PeerReply stream(qint64 bytes, QByteArray contentType = "application/json");
    // A 200 with the whole content, a 206 with the asked byte range ("Range: bytes=a-b",
    // "a-" or "-n"), or a 416 when the range starts past the end. Several ranges or a
    // malformed header are ignored, as servers may do.
    static PeerReply ranged(const PeerRequest& request, const QByteArray& content,
        const QByteArray& contentType = "application/octet-stream");

    PeerReply& header(QByteArray name, QByteArray value);
    PeerReply& delayHead(int ms);
    PeerReply& stallAfter(qint64 bytes);
    PeerReply& dropAfter(qint64 bytes);
    PeerReply& chunked(int chunkBytes = 16);
    PeerReply& closeConnection();

    QByteArray headerValue(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;

    // The standard reason phrase of a status ("OK", "Service Unavailable", ...).
    static QByteArray reasonPhrase(int status);
};

} // namespace tavix::test
