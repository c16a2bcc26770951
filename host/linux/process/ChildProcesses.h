#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// The host's descendant processes (download tools, converters, anything the app started).
// The host is a child subreaper, so a process whose parent ended is re-parented to the host
// and is still found. Only processes of the host's own session count: a program started
// detached (a browser opened through xdg-open) runs in a session of its own and outlives us.

struct ProcStat {
    int64_t pid = 0;
    int64_t parentPid = 0;
    int64_t session = 0;
    char state = '?';
};

// Reads "<procRoot>/<pid>/stat" (the fields after the last ')', since the name may hold any).
std::optional<ProcStat> readProcStat(const QString& procRoot, int64_t pid);
std::vector<ProcStat> processSnapshot(const QString& procRoot = QStringLiteral("/proc"));

// Makes processes that lose their parent below us our children (once, at start).
void becomeChildSubreaper();

// Ends every descendant in our session: SIGTERM to all (children first), then SIGKILL to those
// still running after `grace`. A zombie counts as ended. Signals go through pidfds, so an id
// that was reused meanwhile is never hit.
void terminateChildProcesses(std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

// Collects the exit status of ended children from other sessions (re-parented detached
// programs, which nobody else waits for). Children of our session belong to their QProcess.
void reapDetachedChildren();
