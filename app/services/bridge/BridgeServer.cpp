#include "services/bridge/BridgeServer.h"

#include <QTcpSocket>

#include "services/common/Guard.h"

BridgeServer::BridgeServer(Handler handler, BridgeLimits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &BridgeServer::accept);
}

bool BridgeServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

void BridgeServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_open >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            Q_EMIT connectionDone();
            continue;
        }
        ++m_open;
        auto* connection = new BridgeConnection(socket, m_handler, m_limits, this);
        connect(connection, &QObject::destroyed, this, [this] {
            --m_open;
            Q_EMIT connectionDone();
        });
    }
}

BridgeConnection::BridgeConnection(
    QTcpSocket* socket, const BridgeServer::Handler& handler, BridgeLimits limits, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(handler), m_parser(limits)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &BridgeConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &BridgeConnection::drop);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError || m_stage != Stage::Handling)
            drop();
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Reading)
            drop();
    });
    m_deadline.start(limits.readMs);
    // Bytes may already be waiting.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &BridgeConnection::onReadyRead, Qt::QueuedConnection);
}

void BridgeConnection::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (m_stage != Stage::Reading)
        return;
    switch (m_parser.feed(bytes)) {
    case BridgeRequestParser::State::NeedMore: return;
    case BridgeRequestParser::State::Failed: respond(BridgeResponse::empty(m_parser.failureStatus())); return;
    case BridgeRequestParser::State::Complete:
        m_stage = Stage::Handling;
        m_deadline.stop();
        Guard::start(serve(m_parser.request()));
        return;
    }
}

QCoro::Task<> BridgeConnection::serve(BridgeRequest request)
{
    QPointer<BridgeConnection> self(this);
    BridgeResponse response = BridgeResponse::empty(500);
    try {
        auto handling = m_handler(std::move(request));
        response = co_await std::move(handling);
    } catch (...) {
        response = BridgeResponse::empty(500);
    }
    // The client may have gone while the route worked.
    if (!self || !m_socket)
        co_return;
    respond(response);
}

void BridgeConnection::respond(const BridgeResponse& response)
{
    m_stage = Stage::Done;
    m_deadline.stop();
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        drop();
        return;
    }
    m_socket->write(response.serialize());
    // Closes once the answer is written; disconnected() then ends this connection.
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        drop();
}

void BridgeConnection::drop()
{
    m_stage = Stage::Done;
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    deleteLater();
}
