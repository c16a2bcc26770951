#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
constexpr qsizetype kMaxMessage = 64; // nobody we know talks more

// A socket address for `path`; false when the path does not fit.
bool addressOf(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Only a process of the same user may ask for the window.
bool peerIsThisUser(int fd)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == getuid();
}

// Connects to the running copy and asks for its window; false when nobody listens yet.
bool askRunningCopy(const QString& socketPath)
{
    sockaddr_un address;
    if (!addressOf(socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool asked = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        asked = ::send(fd, kShowMessage.constData(), size_t(kShowMessage.size()), MSG_NOSIGNAL) == kShowMessage.size();
    ::close(fd);
    return asked;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), m_lockPath(runtimeFile(QStringLiteral("tavix-music.lock"))),
      m_socketPath(runtimeFile(QStringLiteral("tavix-music.socket")))
{}

SingleInstance::~SingleInstance()
{
    while (!m_peers.empty())
        drop(m_peers.begin()->first);
    delete m_serverNotifier;
    if (m_serverFd >= 0)
        ::close(m_serverFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::claim()
{
    // The system lets go of the lock when the process ends, however it ends: no lock is left
    // stale, and taking one writes nothing to the disk.
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        listen();
        return true;
    }
    if (m_lockFd < 0 || errno != EWOULDBLOCK)
        return true; // the lock cannot be used at all: run without single-instance guard

    // The running copy may still be starting: give it a moment to listen.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (askRunningCopy(m_socketPath))
            return false;
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::listen()
{
    sockaddr_un address;
    if (!addressOf(m_socketPath, address))
        return;
    ::unlink(address.sun_path); // left by a copy that ended without cleaning up
    m_serverFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_serverFd < 0)
        return;
    // Only this user may connect: the socket is made without access for others.
    const mode_t before = ::umask(0077);
    const bool bound = ::bind(m_serverFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(m_serverFd, 16) != 0) {
        ::close(m_serverFd);
        m_serverFd = -1;
        return;
    }
    m_serverNotifier = new QSocketNotifier(m_serverFd, QSocketNotifier::Read);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &SingleInstance::onConnection);
}

void SingleInstance::onConnection()
{
    while (true) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        Peer& peer = m_peers[fd];
        peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        connect(peer.notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
    }
}

void SingleInstance::onReadable(int fd)
{
    const auto found = m_peers.find(fd);
    if (found == m_peers.end())
        return;
    Peer& peer = found->second;
    char buffer[kMaxMessage + 1];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        drop(fd);
        return;
    }
    peer.received.append(buffer, n);
    if (peer.received.size() > kMaxMessage) {
        drop(fd);
        return;
    }
    const qsizetype end = peer.received.indexOf('\n');
    if (end < 0)
        return;
    const bool asked = peer.received.left(end + 1) == kShowMessage;
    peer.received.remove(0, end + 1);
    if (asked)
        Q_EMIT showRequested();
}

void SingleInstance::drop(int fd)
{
    const auto found = m_peers.find(fd);
    if (found == m_peers.end())
        return;
    delete found->second.notifier;
    ::close(fd);
    m_peers.erase(found);
}
