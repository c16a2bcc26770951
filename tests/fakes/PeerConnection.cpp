/*
 * Serves one TCP connection of the fake peer as a small HTTP/1.x state machine. readMore() appends
 * socket bytes to a buffer. While the state is Reading, it takes complete requests with
 * takeRequest(), lets the peer dispatch them, and writes each reply with send(), either at once or
 * after the reply's head delay. A plain reply goes out in one write, and answered() then returns
 * to Reading so that pipelined requests already buffered are served in turn. streamMore() feeds
 * streamed replies as the socket drains, while stalled replies stop all further reading. Malformed
 * heads get a closing error reply through fail().
 */
#include "fakes/PeerConnection.h"

#include <QTimer>
#include <algorithm>
#include <QUrl>

#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

namespace {
// A buffer past 1 MiB that still has no blank line ending the head is refused with 431.
constexpr qsizetype maxHeadBytes = 1 << 20;

// Case-insensitive comparison for header values.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Decodes a chunked body from `data` starting at `from`; returns the bytes it used, or -1
// while incomplete, or -2 when malformed.
qsizetype dechunk(const QByteArray& data, qsizetype from, QByteArray& body)
{
    // Worked example: "5\r\nhello\r\n0\r\n\r\n" read from 0 appends "hello" and returns 15, the
    // whole encoded length. Chunk extensions after ';' are dropped before the hex size is parsed.
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return -1;
        QByteArray sizeText = data.mid(at, lineEnd - at);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return -2;
        at = lineEnd + 2;
        // The trailer search starts at the size line's own CRLF. So "0\r\n\r\n" with no trailers
        // ends right there; otherwise the body ends at the first blank line after the trailers.
        if (size == 0) {
            // Trailers end with an empty line.
            const qsizetype end = data.indexOf("\r\n\r\n", at - 2);
            return end < 0 ? -1 : end + 4 - from;
        }
        // Waits until the chunk data and its closing CRLF are all buffered.
        if (data.size() < at + size + 2)
            return -1;
        body.append(data.constData() + at, size);
        at += size + 2;
    }
}
} // namespace

// The connection is a child of the peer and the socket is a child of the connection, so both go
// away with the peer, and a disconnect deletes the connection later. The queued readMore picks up
// bytes that arrived before readyRead was connected.
PeerConnection::PeerConnection(QTcpSocket* socket, int serial, FakeHttpPeer* peer)
    : QObject(peer), m_socket(socket), m_serial(serial), m_peer(peer)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &PeerConnection::readMore);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(0, this, &PeerConnection::readMore);
}

// abort() drops unsent bytes and closes at once, unlike the disconnectFromHost() used after normal
// answers.
void PeerConnection::close()
{
    m_state = State::Closing;
    m_socket->abort();
    deleteLater();
}

void PeerConnection::readMore()
{
    m_buffer.append(m_socket->readAll());
    // The loop serves pipelined requests back to back. It stops as soon as a reply moves the state
    // away from Reading, which happens when the reply is delayed, streamed, stalled or closing.
    while (m_state == State::Reading) {
        bool keepAlive = true;
        std::optional<PeerRequest> request = takeRequest(keepAlive);
        if (!request)
            return;
        const bool headOnly = request->method == "HEAD";
        PeerReply reply = m_peer->dispatch(*request);
        // Setting Answering here keeps later readyRead calls from starting a second request while
        // a delayed reply waits; their bytes still collect in the buffer.
        m_state = State::Answering;
        if (reply.headDelayMs > 0) {
            QTimer::singleShot(
                reply.headDelayMs, this, [this, reply, headOnly, keepAlive] { send(reply, headOnly, keepAlive); });
            return;
        }
        send(reply, headOnly, keepAlive);
    }
}

std::optional<PeerRequest> PeerConnection::takeRequest(bool& keepAlive)
{
    // Nothing is taken until the blank line that ends the head is in the buffer.
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_buffer.size() > maxHeadBytes)
            fail(431);
        return std::nullopt;
    }
    // Lines are split on LF and then trimmed, which also removes the CR of each CRLF.
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        fail(400);
        return std::nullopt;
    }

    PeerRequest request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.connection = m_serial;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, is rejected with 400.
        if (colon <= 0) {
            fail(400);
            return std::nullopt;
        }
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const qsizetype bodyStart = headEnd + 4;
    qsizetype used = 0;
    // Chunked encoding takes precedence over Content-Length, and a missing Content-Length means an
    // empty body.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        used = dechunk(m_buffer, bodyStart, request.body);
        if (used == -2) {
            fail(400);
            return std::nullopt;
        }
    } else {
        bool ok = true;
        const QByteArray lengthText = request.header("Content-Length");
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0) {
            fail(400);
            return std::nullopt;
        }
        // A value of -1 means the body has not fully arrived. The request then stays in the buffer
        // and is parsed again from the start on the next read.
        used = m_buffer.size() - bodyStart >= length ? length : -1;
        if (used >= 0)
            request.body = m_buffer.mid(bodyStart, length);
    }
    if (used < 0) {
        // A client that sent Expect: 100-continue gets the interim answer once per request, so
        // that it goes on to send the body.
        if (!m_continueSent && sameName(request.header("Expect"), "100-continue")) {
            m_continueSent = true;
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return std::nullopt;
    }
    // Only now is the request removed from the buffer, leaving any pipelined bytes behind it in
    // place.
    m_buffer.remove(0, bodyStart + used);
    m_continueSent = false;

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
    // path is percent-decoded, rawQuery keeps the query exactly as sent, and query is parsed from
    // rawQuery.
    request.path = QUrl::fromPercentEncoding(rawPath);
    request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));

    const QByteArray connection = request.header("Connection").toLower();
    // An HTTP/1.0 connection stays open only with an explicit keep-alive; HTTP/1.1 stays open
    // unless the client asks to close.
    keepAlive = requestLine[2] == "HTTP/1.0" ? connection.contains("keep-alive") : !connection.contains("close");
    return request;
}

void PeerConnection::send(const PeerReply& reply, bool headOnly, bool keepAlive)
{
    // The client may have gone while a delayed head was waiting.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // HEAD, 204, 304 and 1xx replies send no body. HEAD still gets a Content-Length taken from the
    // reply's body.
    const bool noBody =
        headOnly || reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
    const bool streaming = reply.streamBytes >= 0 && !noBody;
    // A stream is chunked unless the reply set its own Content-Length. A normal body is chunked
    // only when chunkBytes was set.
    const bool chunked = streaming ? !reply.hasHeader("Content-Length") : reply.chunkBytes > 0 && !noBody;
    const bool closing = reply.closeAfter || !keepAlive;

    QByteArray wireBody;
    if (chunked && !streaming) {
        // For example, a 10-byte body with chunkBytes 4 goes out as chunks of 4, 4 and 2 bytes,
        // followed by the zero chunk.
        for (qsizetype at = 0; at < reply.body.size(); at += reply.chunkBytes) {
            const QByteArray piece = reply.body.mid(at, reply.chunkBytes);
            wireBody += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        wireBody += "0\r\n\r\n";
    } else if (!noBody && !streaming) {
        wireBody = reply.body;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + (reply.reason.isEmpty() ? PeerReply::reasonPhrase(reply.status) : reply.reason) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (chunked && !reply.hasHeader("Transfer-Encoding"))
        head += "Transfer-Encoding: chunked\r\n";
    // A Content-Length taken from the body is added unless the reply is chunked, already has one,
    // or is 204 or 1xx.
    if (!chunked && !reply.hasHeader("Content-Length") && reply.status != 204 && reply.status >= 200)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (closing && !reply.hasHeader("Connection"))
        head += "Connection: close\r\n";
    head += "\r\n";

    m_socket->write(head);
    if (streaming) {
        m_state = State::Answering;
        m_stream = Stream{reply.streamBytes, chunked, closing};
        // Small system buffers keep what is sent close to what the client has read.
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
        // UniqueConnection keeps a keep-alive connection from gaining a second bytesWritten link
        // when it gets another streamed reply.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &PeerConnection::streamMore, Qt::UniqueConnection);
        streamMore();
        return;
    }
    // stallAfter and dropAfter count wire bytes after the head, chunk framing included.
    if (reply.stallAfterBytes >= 0) {
        m_socket->write(wireBody.left(reply.stallAfterBytes));
        // Stalled never returns to Reading, so the rest of the body and any later request on this
        // connection are never handled.
        m_state = State::Stalled;
        return;
    }
    if (reply.dropAfterBytes >= 0) {
        m_socket->write(wireBody.left(reply.dropAfterBytes));
        m_state = State::Closing;
        // disconnectFromHost() closes only after the partial bytes already queued have been
        // written.
        m_socket->disconnectFromHost();
        return;
    }
    m_socket->write(wireBody);
    answered(closing);
}

void PeerConnection::answered(bool closing)
{
    if (closing) {
        m_state = State::Closing;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Reading;
    // Bytes of a pipelined request that arrived during the answer are served through a queued call
    // rather than a recursive one.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, &PeerConnection::readMore);
}

void PeerConnection::streamMore()
{
    constexpr qint64 pieceBytes = 16 * 1024;
    constexpr qint64 aheadBytes = 64 * 1024;
    if (!m_stream || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Keeps roughly 64 KiB queued in the socket; each bytesWritten signal calls back in to top it
    // up with 16 KiB pieces of spaces. The peer is told the payload bytes only, not the chunk
    // framing.
    while (m_stream->left > 0 && m_socket->bytesToWrite() < aheadBytes) {
        const qint64 n = std::min(pieceBytes, m_stream->left);
        const QByteArray piece(n, ' ');
        m_socket->write(m_stream->chunked ? QByteArray::number(n, 16) + "\r\n" + piece + "\r\n" : piece);
        m_stream->left -= n;
        m_peer->addStreamed(n);
    }
    if (m_stream->left > 0)
        return;
    if (m_stream->chunked)
        m_socket->write("0\r\n\r\n");
    const bool closing = m_stream->closing;
    // Resetting the stream makes later bytesWritten signals return at once.
    m_stream.reset();
    answered(closing);
}

// Error replies have closeAfter set, so the connection ends once the error answer is written.
void PeerConnection::fail(int status)
{
    PeerReply reply = PeerReply::with(status);
    reply.closeAfter = true;
    m_state = State::Answering;
    send(reply, false, false);
}

} // namespace tavix::test
