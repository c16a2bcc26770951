#include "widgets/shell/FolderOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QString FolderOpener::program()
{
    return QStringLiteral("xdg-open");
}

// A file URL of the absolute path: never read as an option, whatever the folder's name.
QString FolderOpener::argumentFor(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

QCoro::Task<bool> FolderOpener::open(QString path)
{
    try {
        if (path.isEmpty())
            co_return false;
        co_return QProcess::startDetached(program(), {argumentFor(path)});
    } catch (...) {
        co_return false;
    }
}
