/*
 * Connects to a local Discord IPC socket and moves bytes over it without blocking longer than
 * kIoLimit. The constructor fixes the list of candidate paths, and open(index) tries one of them,
 * keeping it only when its peer runs as this user. drain() throws away whatever the client has
 * sent, and write() pushes a whole message within one deadline.
 */
#include "discord/DiscordSocket.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Waits until the socket is ready for `events` or the deadline passes.
bool waitReady(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so an interrupted poll never extends the wait;
        // less than one millisecond left counts as none.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        // A poll that reports an error or hang-up without the requested event ends the wait with
        // false.
        if (r > 0)
            return (p.revents & events) != 0;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

DiscordSocket::DiscordSocket() : m_paths(candidatePaths())
{}

DiscordSocket::~DiscordSocket()
{
    close();
}

QStringList DiscordSocket::candidatePaths()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    QStringList out;
    // Three folders of ten names each make 30 paths, from base/discord-ipc-0 up to discord-ipc-9
    // in the snap.discord folder.
    for (const QString& folder :
        {base, base + QStringLiteral("/app/com.discordapp.Discord"), base + QStringLiteral("/snap.discord")}) {
        for (int n = 0; n < 10; ++n)
            out << folder + QStringLiteral("/discord-ipc-") + QString::number(n);
    }
    return out;
}

bool DiscordSocket::open(int index)
{
    // Any earlier socket is closed first, so a failed open leaves none open.
    close();
    if (index < 0 || index >= m_paths.size())
        return false;
    const QByteArray path = QFile::encodeName(m_paths[index]);
    sockaddr_un address{};
    // The path and its terminating zero must both fit in sun_path, hence >= rather than >.
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A non-blocking connect that cannot finish at once is waited on until the socket is writable,
    // and its outcome is read back from SO_ERROR.
    if (r < 0 && errno == EINPROGRESS) {
        const auto deadline = std::chrono::steady_clock::now() + kIoLimit;
        int error = 0;
        socklen_t length = sizeof error;
        r = waitReady(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                && error == 0
            ? 0
            : -1;
    }
    // A stale socket (its client gone) refuses the connection; another user's is not ours.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void DiscordSocket::drain()
{
    if (m_fd < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Received bytes are discarded up to 4096 at a time until a read would block.
        if (n <= 0)
            return; // nothing more (or the client closed; the write will tell)
    }
}

bool DiscordSocket::write(const std::string& bytes)
{
    if (m_fd < 0)
        return false;
    // One deadline covers the whole message, however many partial sends it takes; a send that
    // returns 0 ends it with false.
    const auto deadline = std::chrono::steady_clock::now() + kIoLimit;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(m_fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

void DiscordSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int64_t DiscordSocket::processId() const
{
    return ::getpid();
}
