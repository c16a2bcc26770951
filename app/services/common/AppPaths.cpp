#include "services/common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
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
    return dir;
}

QString AppPaths::appSupportFile(const QString& name)
{
    return QDir(appSupportDir()).filePath(name);
}

QString AppPaths::userHome()
{
    const QString profile = qEnvironmentVariable("USERPROFILE").trimmed();
    if (!profile.isEmpty())
        return profile;
    const QString home = qEnvironmentVariable("HOME").trimmed();
    return home.isEmpty() ? QDir::homePath() : home;
}

QString AppPaths::programDir()
{
    return QCoreApplication::applicationDirPath();
}
