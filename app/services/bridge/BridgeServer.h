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
// With every place taken, new clients wait in the listen queue and are taken in turn as places
// free up; none is closed to make room. Slow clients cannot hold a place: the head has a short
// deadline, and a connection on which nothing moves is closed.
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
    void forget(BridgeConnection* connection);

    QTcpServer m_server;
    Handler m_handler;
    BridgeLimits m_limits;
    QList<BridgeConnection*> m_open; // oldest first
};

// One client connection: reads the request, runs the handler, writes the answer and closes.
class BridgeConnection : public QObject {
    Q_OBJECT
public:
    BridgeConnection(
        QTcpSocket* socket, const BridgeServer::Handler& handler, BridgeLimits limits, QObject* parent = nullptr);

    void drop();

Q_SIGNALS:
    // Once, when the connection is over (answered, refused, dropped or gone).
    void finished();

private:
    void onReadyRead();
    QCoro::Task<> serve(BridgeRequest request);
    void respond(const BridgeResponse& response);

    enum class Stage { Reading, Handling, Done };
    QPointer<QTcpSocket> m_socket;
    BridgeServer::Handler m_handler;
    BridgeRequestParser m_parser;
    QTimer m_headDeadline;
    QTimer m_deadline;
    QTimer m_idle; // runs while the connection waits on the client
    Stage m_stage = Stage::Reading;
    bool m_finished = false;
};
