#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <functional>

#include "services/bridge/BridgeHttp.h"

class QTcpSocket;

// A small HTTP/1.1 server on the loopback address: one request per connection, answered with
// its length and closed. Requests that break the limits are refused before any handler runs.
class BridgeServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<BridgeResponse>(BridgeRequest)>;

    BridgeServer(Handler handler, BridgeLimits limits = {}, QObject* parent = nullptr);

    // Binds 127.0.0.1 only; port 0 takes a free one.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    int openConnections() const { return m_open; }

Q_SIGNALS:
    // A connection was closed or finished (tests wait for it).
    void connectionDone();

private:
    void accept();

    QTcpServer m_server;
    Handler m_handler;
    BridgeLimits m_limits;
    int m_open = 0;
};

// One client connection: reads the request, runs the handler, writes the answer and closes.
class BridgeConnection : public QObject {
    Q_OBJECT
public:
    BridgeConnection(
        QTcpSocket* socket, const BridgeServer::Handler& handler, BridgeLimits limits, QObject* parent = nullptr);

private:
    void onReadyRead();
    QCoro::Task<> serve(BridgeRequest request);
    void respond(const BridgeResponse& response);
    void drop();

    enum class Stage { Reading, Handling, Done };
    QPointer<QTcpSocket> m_socket;
    BridgeServer::Handler m_handler;
    BridgeRequestParser m_parser;
    QTimer m_deadline;
    Stage m_stage = Stage::Reading;
};
