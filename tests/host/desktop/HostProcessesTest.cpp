/*
 * Runs the host program under a private desktop and checks, through /proc, which of the processes
 * it started outlive it. Each test spawns sleep commands whose seconds argument carries a prefix
 * plus the runner's pid modulo 100000. That lets findProcess pick them out from all other
 * processes by their command line. KillOnExit then kills whatever is still alive when the test
 * returns. The helpers treat a missing stat file or a zombie as ended. The last test drives
 * CgroupLimits against a fake /proc and cgroup tree built in a temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <optional>

#include "HostProcess.h"
#include "PrivateDesktop.h"
#include "process/CgroupLimits.h"
#include "process/ChildProcesses.h"
#include "support/Await.h"

using namespace tavix;
using channel::Value;
using test::HostProcess;

namespace {

// Polls the process state until Qt reports it stopped or the timeout passes, and is true only in
// the first case.
bool finishes(QProcess* p, int timeoutMs = 10000)
{
    return test::spinUntil([p] { return p->state() == QProcess::NotRunning; }, timeoutMs);
}

bool ended(int64_t pid)
{
    const std::optional<ProcStat> s = readProcStat(QStringLiteral("/proc"), pid);
    // A zombie counts as ended because it has already exited and only awaits reaping; a missing
    // stat file means the pid is gone.
    return !s || s->state == 'Z';
}

QByteArray cmdline(int64_t pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // cmdline separates arguments with NUL bytes, so turning them into spaces and trimming makes
    // "sleep\0 8612345\0" compare as "sleep 8612345". An unreadable file gives an empty array,
    // which matches no command.
    return f.open(QIODevice::ReadOnly) ? f.readAll().replace('\0', ' ').trimmed() : QByteArray();
}

// The process whose command line ends with this one (a detached program is started by its
// full path), if any and not ended.
std::optional<int64_t> findProcess(const QByteArray& command)
{
    // Returns the first live match in the snapshot, relying on each command's unique tag to make
    // that match the only one.
    for (const ProcStat& s : processSnapshot()) {
        const QByteArray line = cmdline(s.pid);
        if (s.state != 'Z' && (line == command || line.endsWith("/" + command)))
            return s.pid;
    }
    return std::nullopt;
}

// Ends what a failed test left behind.
struct KillOnExit {
    // Held by reference, so the destructor sees the pids filled in after the guard was built. The
    // guard is declared after its vector, so it is destroyed first.
    std::vector<int64_t>& pids;
    ~KillOnExit()
    {
        for (int64_t pid : pids) {
            // Zero means the process was never found, so it is skipped; kill with pid 0 would
            // signal the whole process group.
            if (pid > 0 && !ended(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, because the fake /proc files and the tool scripts sit
    // several levels deep.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // An ASSERT in a void helper only returns from this function; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

TEST(HostProcesses, QuittingEndsEveryDescendantOfOurSessionButNotADetachedProgram)
{
    test::PrivateDesktop desktop;
    HostProcess host;
    QProcess* p = host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());

    // With runner pid 123456 the tag is "23456", so sleepFor(3) is "sleep 86323456", matching the
    // argument seconds(3) = "86323456".
    const QString tag = QString::number(QCoreApplication::applicationPid() % 100000);
    const auto sleepFor = [&](int n) { return QByteArray("sleep 86") + QByteArray::number(n) + tag.toLatin1(); };
    const auto seconds = [&](int n) { return QStringLiteral("86%1%2").arg(n).arg(tag); };
    // A tool with a child of its own; one whose child lost its parent (re-parented to the host);
    // one that ignores SIGTERM; and a program started detached, like a browser.
    host.spawn({QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("sleep %1 & exec sleep %2").arg(seconds(1), seconds(2))});
    // The subshell exits right after backgrounding its sleep, and the test later expects that
    // sleep's parent to be the host.
    host.spawn({QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("(sleep %1 &); exec sleep %2").arg(seconds(3), seconds(4))});
    // An ignored signal stays ignored across exec, so the sleep also ignores SIGTERM. The trailing
    // true keeps sleep from being the shell's last command, so the shell stays alive as its
    // parent.
    host.spawn(
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep %1; true").arg(seconds(5))});
    // The second argument asks for a detached start; this is the one process expected to outlive
    // the host.
    host.spawn({QStringLiteral("sleep"), seconds(6)}, true);

    // Index 0 is unused so that pids[n] holds the command tagged n; KillOnExit skips its zero.
    std::vector<int64_t> pids(7, 0);
    KillOnExit guard{pids};
    // Looks all six up again on each poll until every one is present.
    ASSERT_TRUE(test::spinUntil([&] {
        for (int n = 1; n <= 6; ++n)
            pids[n] = findProcess(sleepFor(n)).value_or(0);
        return std::all_of(pids.begin() + 1, pids.end(), [](int64_t v) { return v != 0; });
    }));
    // The orphan now belongs to the host.
    EXPECT_EQ(readProcStat(QStringLiteral("/proc"), pids[3])->parentPid, p->processId());

    host.call("quit", Value(), 50); // its answer is dropped: the channel is closed by then
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(host.shutdownSeen);
    // Processes 1 to 5 are the host's own tools, including the orphan and the one ignoring
    // SIGTERM. On failure, the stat and status files show what state the survivor is in.
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(test::spinUntil([&] { return ended(pids[n]); }, 5000))
            << n << " " << readFile(QStringLiteral("/proc/%1/stat").arg(pids[n])).toStdString()
            << readFile(QStringLiteral("/proc/%1/status").arg(pids[n])).toStdString();
    // The detached sleep must still run here; KillOnExit ends it after the test.
    EXPECT_FALSE(ended(pids[6]));
}

// Killed (a crash, the task manager), the program has no tear-down: the tools it started end
// with it all the same; a program it started detached runs on.
TEST(HostProcesses, AKilledProgramLeavesNoToolOfItsOwn)
{
    test::PrivateDesktop desktop;
    HostProcess host;
    QProcess* p = host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());

    const QString tag = QString::number(QCoreApplication::applicationPid() % 100000);
    const QString tool = QStringLiteral("87%1").arg(tag);
    const QString detached = QStringLiteral("88%1").arg(tag);
    host.spawn({QStringLiteral("sleep"), tool});
    host.spawn({QStringLiteral("sleep"), detached}, true);
    std::vector<int64_t> pids(2, 0);
    KillOnExit guard{pids};
    ASSERT_TRUE(test::spinUntil([&] {
        // The two are told apart only by their different prefixes in the seconds argument.
        pids[0] = findProcess("sleep " + tool.toLatin1()).value_or(0);
        pids[1] = findProcess("sleep " + detached.toLatin1()).value_or(0);
        return pids[0] != 0 && pids[1] != 0;
    }));

    ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
    // The host cannot catch SIGKILL, so the tool must end without any handler of the host running.
    ASSERT_TRUE(finishes(p));
    EXPECT_TRUE(test::spinUntil([&] { return ended(pids[0]); }, 5000)) << "the tool outlived the program";
    EXPECT_FALSE(ended(pids[1])) << "the detached program was ended";
}

TEST(HostProcesses, TermIntAndHupEndTheProgramAsClosingTheWindowDoes)
{
    test::PrivateDesktop desktop;
    const QString tag = QString::number(QCoreApplication::applicationPid() % 100000);
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    // Each signal gets a fresh host, fresh scripts and a fresh guard, so a process left by one
    // case cannot satisfy the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostProcess host;
        // spotDL's stand-in in the tools folder: it starts its converter and waits for it.
        const QString tools = host.programDir() + QStringLiteral("/spotdl");
        // The script runs the sibling ffmpeg script with its second argument in the background and
        // waits. The shell therefore stays the parent of the sleep, which receives the seconds
        // value.
        writeFile(tools + QStringLiteral("/spotdl"), "#!/bin/sh\n\"$(dirname \"$0\")/ffmpeg\" \"$2\" &\nwait\n");
        writeFile(tools + QStringLiteral("/ffmpeg"), "#!/bin/sh\nexec sleep \"$1\"\n");
        for (const char* tool : {"/spotdl", "/ffmpeg"})
            QFile::setPermissions(tools + QLatin1String(tool), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess* p = host.start({}, desktop.environment());
        ASSERT_TRUE(host.waitForApp());

        // The signal number enters the seconds too: SIGTERM (15) with tag 23456 gives "871523456",
        // so the three cases never share a command line.
        const QString seconds = QStringLiteral("87%1%2").arg(c.signal).arg(tag);
        host.spawn({tools + QStringLiteral("/spotdl"), QStringLiteral("download"), seconds});
        std::vector<int64_t> pids(2, 0);
        KillOnExit guard{pids};
        ASSERT_TRUE(test::spinUntil([&] {
            // The script runs as its interpreter followed by the full script path and arguments,
            // which findProcess matches by its ends-with-slash rule.
            pids[0] = findProcess("spotdl/spotdl download " + seconds.toLatin1()).value_or(0);
            pids[1] = findProcess("sleep " + seconds.toLatin1()).value_or(0);
            return pids[0] != 0 && pids[1] != 0;
        }));
        // Confirms the sleep is a grandchild below the script, so the test covers a two-level tree
        // and not only direct children.
        ASSERT_EQ(readProcStat(QStringLiteral("/proc"), pids[1])->parentPid, pids[0]);

        // Sent straight to the host's pid. A normal exit with code 0 shows the signal was handled
        // as a request to quit.
        ASSERT_EQ(::kill(static_cast<pid_t>(p->processId()), c.signal), 0);
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_TRUE(host.shutdownSeen); // the app finished in order
        for (int64_t pid : pids)
            EXPECT_TRUE(test::spinUntil([&] { return ended(pid); }, 5000)) << cmdline(pid).toStdString();
    }
}

// The real app under SIGTERM: its store is closed (SQLite removes the write-ahead log when the
// last connection closes in order) and the program exits with 0.
TEST(HostProcesses, SigtermClosesTheRealAppsStore)
{
    test::PrivateDesktop desktop;
    HostProcess host(HostProcess::App::Real);
    const QString wal = host.home() + QStringLiteral("/.local/share/Tavix Music/preferences.sqlite-wal");
    QProcess* p = host.start({}, desktop.environment());
    // The write-ahead log appears once the store has been opened; 20 s allows for a slow first
    // start.
    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(wal); }, 20000));
    // Past its start-up, well into the first page.
    test::spinUntil([] { return false; }, 1500);
    // The never-true predicate above makes that wait a fixed 1500 ms pause, and the app must still
    // be running after it.
    ASSERT_EQ(p->state(), QProcess::Running);

    ASSERT_EQ(::kill(static_cast<pid_t>(p->processId()), SIGTERM), 0);
    ASSERT_TRUE(finishes(p, 20000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    // The log having vanished shows the last store connection was closed in order.
    EXPECT_FALSE(QFileInfo::exists(wal));
    // A quit is no crash.
    EXPECT_EQ(readFile(host.programDir() + QStringLiteral("/crash.log")), QByteArray("<none>"));
}

TEST(HostProcesses, LimitsAreWrittenOnlyToAGroupThatHoldsJustOurTree)
{
    QTemporaryDir root;
    const QString proc = root.filePath(QStringLiteral("proc"));
    // The space in this folder's name makes mountinfo carry it escaped as \040, which the code
    // under test has to decode to find the group.
    const QString mount = root.filePath(QStringLiteral("cgroup v2"));
    const QString group = mount + QStringLiteral("/user.slice/app-tavix.scope");
    // Rebuilds the whole fake tree for each case. It writes the process's cgroup line, a mountinfo
    // with one v1 and one v2 hierarchy, stat files for the tree 500→501→502 plus an unrelated 777,
    // and the group's control files.
    const auto setUp = [&](const QByteArray& cgroupLine, const QByteArray& procs, bool cpuController) {
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        writeFile(proc + QStringLiteral("/self/cgroup"), cgroupLine);
        writeFile(proc + QStringLiteral("/self/mountinfo"),
            "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw\n"
            "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
            "41 31 0:38 / "
                + QFile::encodeName(mount).replace(" ", "\\040") + " rw,relatime shared:9 - cgroup2 cgroup2 rw\n");
        // The command name holds a space, so the parent pid has to be read after the closing
        // parenthesis. Here 501's parent is 500 and 502's parent is 501.
        writeFile(proc + QStringLiteral("/501/stat"), "501 (spot dl) S 500 501 500 0 -1\n");
        writeFile(proc + QStringLiteral("/502/stat"), "502 (ffmpeg) S 501 501 500 0 -1\n");
        writeFile(proc + QStringLiteral("/777/stat"), "777 (other) S 1 777 777 0 -1\n");
        writeFile(group + QStringLiteral("/cgroup.procs"), procs);
        // Starting values end in a newline; the refused cases compare against this exact text to
        // show nothing was written.
        writeFile(group + QStringLiteral("/memory.high"), "max\n");
        if (cpuController)
            writeFile(group + QStringLiteral("/cpu.max"), "max 100000\n");
    };

    setUp("0::/user.slice/app-tavix.scope\n", "500\n501\n502\n", true);
    // Pid 500 is ours, and 4 is the processor count that the cpu.max values below are scaled by.
    CgroupLimits limits(proc, 500, 4);
    EXPECT_EQ(limits.usableGroup(), QDir::cleanPath(group));
    // Memory is given in megabytes: 256 × 1024 × 1024 = 268435456. Half of 4 processors is 2, and
    // 2 × the 100000 period = 200000.
    limits.apply(256, 50);
    EXPECT_EQ(readFile(group + QStringLiteral("/memory.high")), "268435456");
    EXPECT_EQ(readFile(group + QStringLiteral("/cpu.max")), "200000 100000"); // half of four processors
    limits.apply(128, 150);                                                   // a share above 100 is ignored
    EXPECT_EQ(readFile(group + QStringLiteral("/memory.high")), "134217728");
    EXPECT_EQ(readFile(group + QStringLiteral("/cpu.max")), "200000 100000");
    // Zero for both lifts the limits and writes "max" back.
    limits.apply(0, 0);
    EXPECT_EQ(readFile(group + QStringLiteral("/memory.high")), "max");
    EXPECT_EQ(readFile(group + QStringLiteral("/cpu.max")), "max 100000");
    // 25 % of 4 processors is one processor, so the quota equals the 100000 period.
    limits.apply(-5, 25);
    EXPECT_EQ(readFile(group + QStringLiteral("/cpu.max")), "100000 100000");

    struct Refused {
        const char* name;
        QByteArray cgroupLine, procs;
        bool cpuController;
    };
    // In each case memory.high must keep its starting "max\n". The cases are the root group, a
    // group also holding 777, a group lacking 500, a group without cpu.max, a cgroup line naming
    // only a v1 hierarchy, and a path whose .. would leave the mount.
    const std::vector<Refused> refused = {
        {"the root group", "0::/\n", "500\n", true},
        {"a group shared with another program", "0::/user.slice/app-tavix.scope\n", "500\n777\n", true},
        {"a group without us", "0::/user.slice/app-tavix.scope\n", "501\n", true},
        {"no processor controller", "0::/user.slice/app-tavix.scope\n", "500\n", false},
        {"only version 1 hierarchies", "4:memory:/x\n", "500\n", true},
        {"a path that climbs out", "0::/user.slice/../../etc\n", "500\n", true},
    };
    for (const Refused& r : refused) {
        setUp(r.cgroupLine, r.procs, r.cpuController);
        CgroupLimits other(proc, 500, 4);
        EXPECT_EQ(other.usableGroup(), QString()) << r.name;
        // apply is still called on a refused group, to show that it writes nothing.
        other.apply(256, 50);
        EXPECT_EQ(readFile(group + QStringLiteral("/memory.high")), "max\n") << r.name;
    }
}
