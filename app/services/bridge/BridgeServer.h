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
// Slow clients cannot hold it: the head has a short deadline, and a full table makes room for a
// new client by closing the oldest connection that is still sending its request.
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
    void accept();
    // Closes the oldest connection still sending its request; false when every one has sent it.
    bool makeRoom();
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

    // Still reading: the whole request has not arrived yet.
    bool awaitingRequest() const { return m_stage == Stage::Reading; }
    // Reads what the client has already sent, so a request that is complete is not taken for a
    // slow one.
    void readArrived();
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
    Stage m_stage = Stage::Reading;
    bool m_finished = false;
};
