/*
 * Finds and ends the host's descendant processes through /proc. readProcStat parses one process's
 * state, parent and session, and processSnapshot lists every process. terminateChildProcesses
 * picks the descendants in our session, pins each with a pidfd, sends SIGTERM, waits up to the
 * grace period and sends SIGKILL to any still running. becomeChildSubreaper keeps orphaned
 * descendants within reach as our children, and reapDetachedChildren collects those that ended in
 * another session.
 */
#include "process/ChildProcesses.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/core/desktop/DescendantWalk.h"

namespace {

int pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Without the syscall number at build time the open fails with ENOSYS, and the caller falls
    // back to signalling by id.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

int pidfdSignal(int fd, int signal)
{
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
#else
    (void)fd;
    (void)signal;
    errno = ENOSYS;
    return -1;
#endif
}

struct Target {
    ProcStat stat;
    int fd = -1;
    bool ended = false;
};

} // namespace

std::optional<ProcStat> readProcStat(const QString& procRoot, int64_t pid)
{
    QFile file(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(4096);
    // The command name in parentheses may itself hold spaces and ")", so the fields are read after
    // the last ")".
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // state ppid pgrp session ...
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 4 || fields[0].size() != 1)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    ProcStat stat;
    stat.pid = pid;
    stat.state = fields[0][0];
    stat.parentPid = fields[1].toLongLong(&ok1);
    stat.session = fields[3].toLongLong(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    return stat;
}

std::vector<ProcStat> processSnapshot(const QString& procRoot)
{
    std::vector<ProcStat> out;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool ok = false;
        const int64_t pid = name.toLongLong(&ok);
        // Only numeric folders are processes; names such as "self" are skipped, and processes that
        // end during the listing drop out through the failed read.
        if (!ok || pid <= 0)
            continue;
        if (std::optional<ProcStat> stat = readProcStat(procRoot, pid))
            out.push_back(*stat);
    }
    return out;
}

void becomeChildSubreaper()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

void terminateChildProcesses(std::chrono::milliseconds grace)
{
    const int64_t self = ::getpid();
    const int64_t session = ::getsid(0);
    const QString proc = QStringLiteral("/proc");

    std::vector<tavix::host::ProcessEntry> pairs;
    std::vector<ProcStat> all = processSnapshot(proc);
    for (const ProcStat& s : all) {
        // Only processes in our own session are considered, so a descendant that started a new
        // session is left alone.
        if (s.session == session)
            pairs.push_back({s.pid, s.parentPid});
    }
    const std::vector<int64_t> ids = tavix::host::descendantTargets(self, pairs);

    // Every target is pinned (pidfd) and checked before any is signalled: once a parent ends,
    // its children move to us, which would look like a reused id.
    std::vector<Target> targets;
    for (int64_t id : ids) {
        Target t;
        for (const ProcStat& s : all) {
            if (s.pid == id)
                t.stat = s;
        }
        if (t.stat.state == 'Z')
            continue; // already ended
        t.fd = pidfdOpen(static_cast<pid_t>(id));
        // The id may have been reused between the snapshot and the open: check it again.
        const std::optional<ProcStat> now = readProcStat(proc, id);
        // The id is kept only if it still has the snapshot's parent or has been re-parented to us,
        // stays in our session and is not a zombie; otherwise its pidfd is closed.
        if (!now || (now->parentPid != t.stat.parentPid && now->parentPid != self) || now->session != session
            || now->state == 'Z') {
            if (t.fd >= 0)
                ::close(t.fd);
            continue;
        }
        targets.push_back(t);
    }
    for (const Target& t : targets) {
        if (t.fd >= 0)
            pidfdSignal(t.fd, SIGTERM);
        else
            ::kill(static_cast<pid_t>(t.stat.pid), SIGTERM); // kernels without pidfds
    }

    // A pidfd turns readable when its process has ended (a zombie included).
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        std::vector<pollfd> fds;
        for (const Target& t : targets) {
            if (t.fd >= 0 && !t.ended)
                fds.push_back({t.fd, POLLIN, 0});
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (fds.empty() || left.count() <= 0)
            break;
        // poll is retried after EINTR with the time that is left; any other error ends the wait.
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (const pollfd& p : fds) {
            if (p.revents == 0)
                continue;
            // A descriptor with any event, an error included, marks its target as ended.
            for (Target& t : targets) {
                if (t.fd == p.fd)
                    t.ended = true;
            }
        }
    }
    for (Target& t : targets) {
        if (t.fd >= 0) {
            // Targets still running after the grace period are killed through the same pidfd, so a
            // reused id is never hit.
            if (!t.ended)
                pidfdSignal(t.fd, SIGKILL);
            ::close(t.fd);
        } else {
            // Without a pidfd, the process is checked again as it was before the SIGTERM and only
            // then killed by id.
            const std::optional<ProcStat> now = readProcStat(proc, t.stat.pid);
            if (now && now->state != 'Z' && (now->parentPid == t.stat.parentPid || now->parentPid == self)
                && now->session == session)
                ::kill(static_cast<pid_t>(t.stat.pid), SIGKILL);
        }
    }
}

void reapDetachedChildren()
{
    const int64_t self = ::getpid();
    const int64_t session = ::getsid(0);
    for (const ProcStat& s : processSnapshot()) {
        // Only our own zombie children outside our session are collected; WNOHANG keeps the
        // periodic timer call from blocking.
        if (s.parentPid == self && s.state == 'Z' && s.session != session)
            ::waitpid(static_cast<pid_t>(s.pid), nullptr, WNOHANG);
    }
}
