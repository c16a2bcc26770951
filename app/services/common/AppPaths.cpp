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

QString AppPaths::homeOnWindows(const QString& userProfile)
{
    return userProfile.trimmed();
}

QString AppPaths::homeElsewhere(const QString& userProfile, const QString& home, const QString& fallback)
{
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
