/*
 * Sets memory and CPU ceilings by writing the cgroup v2 files of the process's own group.
 * groupFolder finds that group from /proc/self/cgroup and the cgroup2 line of mountinfo.
 * usableGroup accepts it only when both control files are writable and every listed process is
 * this one or a descendant. apply looks the group up again on each call and writes the values that
 * memoryHighValue and cpuMaxValue build.
 */
#include "process/CgroupLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <malloc.h>
#include <thread>
#include <unistd.h>

#include "process/ChildProcesses.h"

namespace {

constexpr int64_t kCpuPeriodUs = 100000;

// A file that can't be opened reads as empty, which every caller treats as nothing found.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// mountinfo escapes blanks and backslashes as octal.
QString unescapeMountPath(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits becomes that byte, e.g. "\040" becomes a
        // space; any other backslash is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}

bool writeValue(const QString& path, const QString& value)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Succeeds only when every byte of the value was written.
    return f.write(value.toUtf8()) == value.toUtf8().size();
}

bool writable(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isWritable();
}

} // namespace

CgroupLimits::CgroupLimits(QString procRoot, int64_t selfPid, int cpuCount)
    : m_procRoot(std::move(procRoot)), m_selfPid(selfPid > 0 ? selfPid : ::getpid()),
      m_cpuCount(cpuCount > 0 ? cpuCount : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
{}

QString CgroupLimits::memoryHighValue(int32_t ramMb)
{
    if (ramMb <= 0)
        return QStringLiteral("max");
    // Megabytes to bytes, e.g. 512 gives 536870912.
    return QString::number(int64_t{ramMb} * 1048576);
}

QString CgroupLimits::cpuMaxValue(int32_t cpuPercent, int cpuCount)
{
    if (cpuPercent > 100)
        return {};
    if (cpuPercent <= 0)
        return QStringLiteral("max %1").arg(kCpuPeriodUs);
    // The quota is the share of all CPUs in each period, e.g. 50 percent on 8 CPUs gives "400000
    // 100000".
    return QStringLiteral("%1 %2").arg(int64_t{cpuPercent} * cpuCount * 1000).arg(kCpuPeriodUs);
}

void CgroupLimits::trimMemory()
{
    ::malloc_trim(0);
}

// The cgroup2 mount and our place in it.
QString CgroupLimits::groupFolder() const
{
    QString path;
    // The "0::" line is the unified hierarchy's entry, a path relative to the hierarchy's root.
    for (const QByteArray& line : readAll(m_procRoot + QStringLiteral("/self/cgroup")).split('\n')) {
        if (line.startsWith("0::")) {
            path = QString::fromUtf8(line.mid(3));
            break;
        }
    }
    if (path.isEmpty() || path == QLatin1String("/") || !path.startsWith(QLatin1Char('/')))
        return {};
    for (const QByteArray& line : readAll(m_procRoot + QStringLiteral("/self/mountinfo")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // In mountinfo the optional fields end at "-", which is followed by the filesystem type;
        // field 3 is the mount's root inside the hierarchy and field 4 is its mount point.
        if (dash < 5 || dash + 1 >= fields.size() || fields[dash + 1] != "cgroup2")
            continue;
        const QString root = unescapeMountPath(fields[3]);
        const QString mount = unescapeMountPath(fields[4]);
        QString inside = path;
        // When the mount shows only a subtree, the group must lie inside it and the prefix is cut
        // off, e.g. root /user.slice and path /user.slice/app give /app under the mount point.
        if (root != QLatin1String("/")) {
            if (!(path == root || path.startsWith(root + QLatin1Char('/'))))
                continue;
            inside = path.mid(root.size());
        }
        // A path that climbs with ".." could leave the mount, so the group is refused.
        if (inside.contains(QLatin1String("/../")) || inside.endsWith(QLatin1String("/..")))
            return {};
        return QDir::cleanPath(mount + inside);
    }
    return {};
}

bool CgroupLimits::descendsFromUs(int64_t pid) const
{
    // Walks up the parent chain for at most 64 steps, stopping at pid 1 or at a process whose stat
    // can't be read.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        const std::optional<ProcStat> stat = readProcStat(m_procRoot, pid);
        if (!stat)
            return false;
        if (stat->parentPid == m_selfPid)
            return true;
        pid = stat->parentPid;
    }
    return false;
}

bool CgroupLimits::holdsOnlyOurTree(const QString& group) const
{
    bool sawSelf = false;
    for (const QByteArray& line : readAll(group + QStringLiteral("/cgroup.procs")).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int64_t pid = line.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        if (pid == m_selfPid)
            sawSelf = true;
        else if (!descendsFromUs(pid))
            return false;
    }
    // The group must also list this process itself; a line that isn't a number rejects the group.
    return sawSelf;
}

QString CgroupLimits::usableGroup() const
{
    const QString group = groupFolder();
    if (group.isEmpty() || !writable(group + QStringLiteral("/memory.high"))
        || !writable(group + QStringLiteral("/cpu.max")) || !holdsOnlyOurTree(group))
        return {};
    return group;
}

void CgroupLimits::apply(int32_t ramMb, int32_t cpuPercent)
{
    const QString group = usableGroup();
    if (group.isEmpty())
        return;
    // memory.high is written even when the CPU value is empty, and neither write result is
    // checked.
    writeValue(group + QStringLiteral("/memory.high"), memoryHighValue(ramMb));
    const QString cpu = cpuMaxValue(cpuPercent, m_cpuCount);
    if (!cpu.isEmpty())
        writeValue(group + QStringLiteral("/cpu.max"), cpu);
}
