#pragma once

#include <QString>
#include <cstdint>

// The performance limits on Linux: cgroup v2 files of the group the host runs in. They are
// used only when that group is not the root, holds nothing but the host and its descendants,
// and lets us write both memory.high and cpu.max (a session manager that gives each program a
// group of its own, for instance); otherwise the limits do nothing.
class CgroupLimits {
public:
    // `procRoot` and `selfPid` point elsewhere only in tests (a fake tree).
    explicit CgroupLimits(QString procRoot = QStringLiteral("/proc"), int64_t selfPid = 0, int cpuCount = 0);

    // The group's folder when it may be used now, else "".
    QString usableGroup() const;

    // ramMb > 0 sets memory.high (a soft ceiling that reclaims; memory.max would kill us),
    // otherwise "max". cpuPercent 1..100 is a share of the whole machine, written to cpu.max
    // over a 100 ms period; 0 or less lifts it; above 100 is ignored.
    void apply(int32_t ramMb, int32_t cpuPercent);

    static QString memoryHighValue(int32_t ramMb);
    // "" for a share above 100 (nothing is written).
    static QString cpuMaxValue(int32_t cpuPercent, int cpuCount);

    // Gives freed heap memory back to the system.
    static void trimMemory();

private:
    QString groupFolder() const;
    bool holdsOnlyOurTree(const QString& group) const;
    bool descendsFromUs(int64_t pid) const;

    QString m_procRoot;
    int64_t m_selfPid;
    int m_cpuCount;
};
