#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The limits of the bridge's HTTP server.
struct BridgeLimits {
    int headBytes = 16 * 1024; // request line and headers
    int bodyBytes = 64 * 1024;
    int headMs = 2000;  // the request line and headers must have arrived by then
    int readMs = 10000; // the whole request must have arrived by then
    // A connection on which nothing arrives while its request is read, or nothing leaves while
    // its answer is written, is closed after this long.
    int idleMs = 5000;
    // Complete requests served at once; further complete requests wait for a place in the order
    // they came in.
    int connections = 16;
    // Connections still sending their request (each under the head deadline) or waiting for a
    // place to be served. Further clients wait to be taken, in the order they came: up to
    // `connections` more accepted by the server, then up to `waiting` in the system's listen queue.
    int reading = 256;
    int waiting = 256;
};

// One request as read from the socket: header names lower-cased, the target split into the
// path (as sent) and the decoded query parameters (the first of a repeated name wins).
struct BridgeRequest {
    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QString> queryValue(const QString& name) const;
    // How many times the header occurs, and its first value.
    int headerCount(const QByteArray& lowerName) const;
    std::optional<QByteArray> header(const QByteArray& lowerName) const;
};

// One answer; every answer carries its length and closes the connection.
struct BridgeResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    static BridgeResponse empty(int status) { return BridgeResponse{status, {}, {}, {}}; }
    // The bytes on the wire.
    QByteArray serialize() const;
    static QByteArray reason(int status);
};

// Reads one HTTP/1.x request incrementally. Strict on purpose: anything outside the plain
// form a game client sends is refused with the status it deserves.
class BridgeRequestParser {
public:
    enum class State { NeedMore, Complete, Failed };

    explicit BridgeRequestParser(BridgeLimits limits = {}) : m_limits(limits) {}

    State feed(const QByteArray& bytes);
    State state() const { return m_state; }
    // 400, 413 or 431 once Failed.
    int failureStatus() const { return m_failure; }
    const BridgeRequest& request() const { return m_request; }
    // The request line and headers are in (the body may still be on its way).
    bool headDone() const { return m_headDone; }

    // Parameters of a query string ("a=1&b=%20x+y").
    static QList<std::pair<QString, QString>> parseQuery(const QByteArray& query);

private:
    State fail(int status);
    bool parseHead(const QByteArray& head);

    BridgeLimits m_limits;
    State m_state = State::NeedMore;
    int m_failure = 0;
    QByteArray m_buffer;
    bool m_headDone = false;
    qint64 m_bodyLength = 0;
    BridgeRequest m_request;
};
