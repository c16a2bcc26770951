/*
 * Test-side helpers that speak raw HTTP/1.1 to the bridge over a loopback TCP socket. requestText
 * builds the bytes and openBridge connects. finish reads until the server closes, then hands the
 * bytes to parseAnswer, and exchange chains these steps into a one-shot request. Because each
 * answer is read until the connection closes, the helpers depend on the server closing the
 * connection after every answer.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <memory>
#include <optional>

#include "support/Await.h"

// A raw HTTP client over a real loopback socket: sends bytes as given and reads until the
// server closes.
struct BridgeAnswer {
    int status = 0; // 0: closed without an answer
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The bytes exactly as received, kept even when no blank line ended the head.
    QByteArray raw;

    // Headers are kept in the order received, duplicates included; the first match by
    // case-insensitive name wins.
    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return std::nullopt;
    }
};

inline BridgeAnswer parseAnswer(const QByteArray& raw)
{
    BridgeAnswer a;
    a.raw = raw;
    // If no blank line ends the head, status stays 0 and nothing else is parsed.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    // Lines are split on line feed only, so each keeps a trailing carriage return that trimmed()
    // removes. For "HTTP/1.1 200 OK", the second word gives status 200.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() >= 2)
        a.status = first[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        a.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Everything after the four-byte separator is the body; Content-Length is not consulted.
    a.body = raw.mid(end + 4);
    return a;
}

inline std::unique_ptr<QTcpSocket> openBridge(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // A refused connection may be closed before it is ever seen as connected.
    tavix::test::spinUntil([&] {
        const auto state = socket->state();
        return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    });
    return socket;
}

// Reads until the server closes the connection (or `waitMs` passes).
inline BridgeAnswer finish(QTcpSocket& socket, int waitMs = 8000)
{
    QByteArray raw;
    tavix::test::spinUntil(
        [&] {
            raw += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    raw += socket.readAll();
    return parseAnswer(raw);
}

inline BridgeAnswer exchange(quint16 port, const QByteArray& request, int waitMs = 8000)
{
    auto socket = openBridge(port);
    socket->write(request);
    return finish(*socket, waitMs);
}

// The default is a single loopback Host header, and Content-Length is added only for a non-empty
// body. GET with /status and no body gives the request line, the Host line and one empty line.
inline QByteArray requestText(const QByteArray& method, const QByteArray& target,
    QList<QByteArray> headers = {"Host: 127.0.0.1:47820"}, const QByteArray& body = {})
{
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\n";
    for (const QByteArray& h : headers)
        out += h + "\r\n";
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}
