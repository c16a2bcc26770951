#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <functional>

#include "services/bridge/BridgeHttp.h"

class QTcpSocket;
class BridgeConnection;

// A small HTTP/1.1 server on the loopback address: one request per connection, answered with
// its length and closed. Requests that break the limits are refused before any handler runs.
// Only complete requests take a serving place, so clients still sending theirs cannot keep
// anyone from an answer; they have a short head deadline of their own, and a connection on
// which nothing moves is closed. With every place taken, complete requests wait for one in the
// order they came, and new clients wait in the listen queue; none is closed to make room.
class BridgeServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<BridgeResponse>(BridgeRequest)>;

    BridgeServer(Handler handler, BridgeLimits limits = {}, QObject* parent = nullptr);

    // Binds 127.0.0.1 only; port 0 takes a free one.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    int openConnections() const { return static_cast<int>(m_open.size()); }

Q_SIGNALS:
    // A connection was closed or finished (tests wait for it).
    void connectionDone();

private:
    // Takes waiting clients while there is room; stops listening for more when there is none.
    void accept();
    // Serves a complete request at once, or queues it behind the others.
    void admit(BridgeConnection* connection);
    void serveQueued();
    void forget(BridgeConnection* connection);
    int unserved() const { return static_cast<int>(m_open.size() - m_serving.size()); }

    QTcpServer m_server;
    Handler m_handler;
    BridgeLimits m_limits;
    QList<BridgeConnection*> m_open;    // every accepted connection
    QList<BridgeConnection*> m_serving; // those whose request is being handled or answered
    QList<BridgeConnection*> m_queued;  // complete requests waiting for a place, oldest first
};

// One client connection: reads the request, runs the handler, writes the answer and closes.
class BridgeConnection : public QObject {
    Q_OBJECT
public:
    BridgeConnection(
        QTcpSocket* socket, const BridgeServer::Handler& handler, BridgeLimits limits, QObject* parent = nullptr);

    // Runs the handler on the complete request and answers it.
    void serve();
    void drop();

Q_SIGNALS:
    // Once, when the whole request has arrived: it waits to be served.
    void requestReady();
    // Once, when the connection is over (answered, refused, dropped or gone).
    void finished();

private:
    void onReadyRead();
    QCoro::Task<> handle(BridgeRequest request);
    void respond(const BridgeResponse& response);

    enum class Stage { Reading, Waiting, Handling, Done };
    QPointer<QTcpSocket> m_socket;
    BridgeServer::Handler m_handler;
    BridgeRequestParser m_parser;
    QTimer m_headDeadline;
    QTimer m_deadline;
    QTimer m_idle; // runs while the connection waits on the client
    Stage m_stage = Stage::Reading;
    bool m_finished = false;
};
