#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

QString runtimeFile(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(name);
}

const QByteArray kShowMessage = QByteArrayLiteral("show\n");

// Only a process of the same user may ask for the window.
bool peerIsThisUser(const QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), m_lockPath(runtimeFile(QStringLiteral("tavix-music.lock"))),
      m_socketPath(runtimeFile(QStringLiteral("tavix-music.socket"))), m_lock(m_lockPath)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

bool SingleInstance::claim()
{
    m_lock.setStaleLockTime(0); // a lock left by a dead process is taken over at once
    if (m_lock.tryLock(0)) {
        QLocalServer::removeServer(m_socketPath);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(m_socketPath);
        return true;
    }
    if (m_lock.error() != QLockFile::LockFailedError)
        return true; // the lock cannot be used at all: run without single-instance guard

    // The running copy may still be starting: give it a moment to listen.
    for (int attempt = 0; attempt < 30; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(200)) {
            socket.write(kShowMessage);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > 64) { // nobody we know talks this much
                socket->abort();
                return;
            }
            if (socket->canReadLine() && socket->readLine() == kShowMessage)
                Q_EMIT showRequested();
        });
    }
}
