#include "widgets/shell/FolderOpener.h"

#include <QDir>
#include <QProcess>

QString FolderOpener::program()
{
    return QStringLiteral("explorer.exe");
}

QString FolderOpener::argumentFor(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool FolderOpener::open(const QString& path)
{
    try {
        return QProcess::startDetached(program(), {argumentFor(path)});
    } catch (...) {
        return false;
    }
}
