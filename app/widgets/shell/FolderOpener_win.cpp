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

QCoro::Task<bool> FolderOpener::open(QString path)
{
    try {
        co_return QProcess::startDetached(program(), {argumentFor(path)});
    } catch (...) {
        co_return false;
    }
}
