/*
 * Names the application, builds its well-known folders from Qt's standard locations and the
 * program's own folder, and picks the user's home from environment values. applyIdentity must run
 * before the first appSupportDir call, because AppDataLocation takes its folder name from the
 * application name. appSupportDir creates that folder and has keepPrivate tighten it and
 * everything inside it, once per distinct path in a run.
 */
#include "services/common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

void AppPaths::applyIdentity()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Tavix Music"));
}

QString AppPaths::appSupportDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    // Once a run for each folder (tests move the home): the walk costs a look at every file.
    static QMutex mutex;
    static QSet<QString> tightened;
    const QMutexLocker lock(&mutex);
    // The set and the mutex are shared by all threads, so two threads asking at once still walk
    // the folder only once.
    if (!tightened.contains(dir)) {
        tightened.insert(dir);
        keepPrivate(dir, true);
    }
    return dir;
}

QString AppPaths::appSupportFile(const QString& name)
{
    return QDir(appSupportDir()).filePath(name);
}

QString AppPaths::homeOnWindows(const QString& userProfile)
{
    return userProfile.trimmed();
}

QString AppPaths::homeElsewhere(const QString& userProfile, const QString& home, const QString& fallback)
{
    // The first value that is not blank wins, e.g. ("", "  /home/x ", "/root") gives "/home/x";
    // all blank gives an empty string.
    for (const QString& value : {userProfile, home, fallback}) {
        if (!value.trimmed().isEmpty())
            return value.trimmed();
    }
    return QString();
}

QString AppPaths::programDir()
{
    return QCoreApplication::applicationDirPath();
}

QString AppPaths::dataDir(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data"));
}
