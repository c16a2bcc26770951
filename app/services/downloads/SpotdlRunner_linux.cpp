#include "services/downloads/SpotdlRunner.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "services/common/ChildProcessTie.h"

SpotdlRunner::Platform SpotdlRunner::hostPlatform()
{
    return Platform::Linux;
}

std::optional<QString> SpotdlRunner::unsafeReason(const QString& toolsFolder)
{
    // A file anyone may replace would run as this user.
    const QStringList paths = {toolsFolder, tool(toolsFolder, QStringLiteral("spotdl")), ffmpegPath(toolsFolder)};
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() && (info.permissions() & QFileDevice::WriteOther)) {
            const QString reason = QStringLiteral("spotDL tools not used: %1 is writable by other users").arg(path);
            // Warned once for the process: every run would say it again.
            static QSet<QString> told;
            if (!told.contains(reason)) {
                told.insert(reason);
                qWarning().noquote() << reason;
            }
            return reason;
        }
    }
    return std::nullopt;
}

void SpotdlRunner::prepareChild(QProcess& process)
{
    // A group of its own, so that a cancel ends what it started too.
    tieToProgram(process, [] { ::setpgid(0, 0); });
}

void SpotdlRunner::endChild(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}
