#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <vector>

#include "fakes/PeerReply.h"
#include "fakes/PeerRequest.h"
#include "fakes/PeerRoute.h"

namespace tavix::test {

class PeerConnection;

// What the system's socket buffers between a streaming peer and its client may hold beyond
// what the client has read: a client that stops at its cap has been sent no more than the cap
// and this.
inline constexpr qint64 socketSlackBytes = 16LL * 1024 * 1024;

// A scriptable HTTP/1.1 server on 127.0.0.1 (a free port) for tests: every remote peer of the
// program is played by one of these. Lives on the thread that creates it and answers while that
// thread runs its event loop.
//
//     FakeHttpPeer peer;
//     peer.on("GET", "/api/songs").replyJson(200, songs);
//     peer.on("GET", "/api/search").replySequence({503, 200});
//     peer.onPrefix("GET", "/audio/").serveBytes(bytes, "audio/mpeg").stallAfter(4096);
//     ... peer.baseUrl() ... peer.waitForRequests(2) ... peer.requests() ...
//
// The most recently added route that matches a request answers it; a request no route takes
// gets the fallback reply (404 unless changed). Every request is logged.
class FakeHttpPeer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpPeer(QObject* parent = nullptr);
    ~FakeHttpPeer() override;

    quint16 port() const;
    // "http://127.0.0.1:PORT", without a trailing slash.
    QString baseUrl() const;
    // The base address followed by `pathAndQuery` ("/api/x?y=1").
    QUrl url(const QString& pathAndQuery) const;

    // A route for one method ("*" for any) and one exact decoded path (the query aside).
    PeerRoute& on(const QByteArray& method, const QString& path);
    // A route for every path that starts with `prefix`.
    PeerRoute& onPrefix(const QByteArray& method, const QString& prefix);
    PeerRoute& onMatch(PeerRoute::Matcher matcher);
    // The route that answers what no other route takes.
    PeerRoute& fallback();
    void clearRoutes();

    const QList<PeerRequest>& requests() const { return m_requests; }
    QList<PeerRequest> requestsTo(const QString& path) const;
    qsizetype requestCount() const { return m_requests.size(); }
    // The last request received; fails the test and returns an empty one when there is none.
    PeerRequest lastRequest() const;
    // Runs the event loop until at least `count` requests have arrived in all.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000);
    void clearRequests() { m_requests.clear(); }

    // How many TCP connections were accepted so far.
    int connectionsAccepted() const { return m_serial; }
    // How many of them are still open (a client that closed its side is gone).
    int openConnections() const;
    // Aborts every open connection (stalled ones included).
    void closeConnections();
    // Body bytes of streamed answers that the system has taken to send, in all. The system's
    // socket buffers (a few MB on loopback) lie between this and what the client has read.
    qint64 streamedBytes() const { return m_streamed; }
    void addStreamed(qint64 bytes) { m_streamed += bytes; }

    // Logs the request and picks its answer; called by the connections.
    PeerReply dispatch(const PeerRequest& request);

Q_SIGNALS:
    void requestArrived(const tavix::test::PeerRequest& request);

private:
    void accept();

    QTcpServer m_server;
    std::vector<std::unique_ptr<PeerRoute>> m_routes;
    PeerRoute m_fallback;
    QList<PeerRequest> m_requests;
    int m_serial = 0;
    qint64 m_streamed = 0;
};

} // namespace tavix::test
