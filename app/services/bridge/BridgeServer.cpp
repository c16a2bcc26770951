#include "services/bridge/BridgeServer.h"

#include <QTcpSocket>
#include <algorithm>
#include <utility>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"

BridgeServer::BridgeServer(Handler handler, BridgeLimits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &BridgeServer::accept);
}

bool BridgeServer::listen(quint16 port)
{
    m_server.setListenBacklogSize(m_limits.waiting);
    m_server.setMaxPendingConnections(m_limits.connections);
    return m_server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

void BridgeServer::accept()
{
    while (unserved() < m_limits.reading) {
        QTcpSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        auto* connection = new BridgeConnection(socket, m_handler, m_limits, this);
        m_open.append(connection);
        connect(connection, &BridgeConnection::requestReady, this, [this, connection] { admit(connection); });
        connect(connection, &BridgeConnection::finished, this, [this, connection] { forget(connection); });
    }
    // Taking a connection lets the server listen again; the ones after stay queued until a place
    // frees up.
    if (unserved() >= m_limits.reading)
        m_server.pauseAccepting();
}

void BridgeServer::admit(BridgeConnection* connection)
{
    m_queued.append(connection);
    serveQueued();
}

void BridgeServer::serveQueued()
{
    while (m_serving.size() < m_limits.connections && !m_queued.isEmpty()) {
        BridgeConnection* next = m_queued.takeFirst();
        m_serving.append(next);
        // May finish at once and come back through forget().
        next->serve();
    }
    // A request that left the queue, or a connection that went, makes room for a new client.
    if (unserved() < m_limits.reading) {
        m_server.resumeAccepting();
        // Clients the server has already accepted raise no new signal; they are taken here, after
        // the current connection has unwound.
        QMetaObject::invokeMethod(this, &BridgeServer::accept, Qt::QueuedConnection);
    }
}

void BridgeServer::forget(BridgeConnection* connection)
{
    if (!m_open.removeOne(connection))
        return;
    m_serving.removeOne(connection);
    m_queued.removeOne(connection);
    Q_EMIT connectionDone();
    serveQueued();
}

BridgeConnection::BridgeConnection(
    QTcpSocket* socket, const BridgeServer::Handler& handler, BridgeLimits limits, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(handler), m_parser(limits)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &BridgeConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &BridgeConnection::drop);
    // A client that shuts its side once the request is sent still gets its answer.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const bool requestIn = m_stage == Stage::Waiting || m_stage == Stage::Handling;
        if (error != QAbstractSocket::RemoteHostClosedError || !requestIn)
            drop();
    });
    m_headDeadline.setSingleShot(true);
    connect(&m_headDeadline, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Reading && !m_parser.headDone())
            drop();
    });
    m_headDeadline.start(std::min(limits.headMs, limits.readMs));
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Reading)
            drop();
    });
    m_deadline.start(limits.readMs);
    m_idle.setSingleShot(true);
    m_idle.setInterval(limits.idleMs);
    connect(&m_idle, &QTimer::timeout, this, &BridgeConnection::drop);
    m_idle.start();
    connect(socket, &QTcpSocket::bytesWritten, &m_idle, qOverload<>(&QTimer::start));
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
    m_idle.start();
    switch (m_parser.feed(bytes)) {
    case BridgeRequestParser::State::NeedMore: return;
    case BridgeRequestParser::State::Failed: respond(BridgeResponse::empty(m_parser.failureStatus())); return;
    case BridgeRequestParser::State::Complete:
        m_stage = Stage::Waiting;
        m_headDeadline.stop();
        m_deadline.stop();
        m_idle.stop();
        Q_EMIT requestReady();
        return;
    }
}

void BridgeConnection::serve()
{
    if (m_stage != Stage::Waiting)
        return;
    m_stage = Stage::Handling;
    Guard::start(handle(m_parser.request()));
}

QCoro::Task<> BridgeConnection::handle(BridgeRequest request)
{
    QPointer<BridgeConnection> self(this);
    BridgeResponse response = BridgeResponse::empty(500);
    try {
        auto handling = m_handler(std::move(request));
        response = co_await std::move(handling);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the caller only learns that the request failed");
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
    m_headDeadline.stop();
    m_deadline.stop();
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        drop();
        return;
    }
    // The client has until the idle time passes to take each part of the answer.
    m_idle.start();
    m_socket->write(response.serialize());
    // Closes once the answer is written; disconnected() then ends this connection.
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        drop();
}

void BridgeConnection::drop()
{
    m_stage = Stage::Done;
    m_headDeadline.stop();
    m_deadline.stop();
    m_idle.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    if (!std::exchange(m_finished, true)) {
        Q_EMIT finished();
        deleteLater();
    }
}
