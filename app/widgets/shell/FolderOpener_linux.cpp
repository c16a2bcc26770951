#include "widgets/shell/FolderOpener.h"

#include "services/common/IgnoredError.h"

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

bool FolderOpener::open(const QString& path)
{
    try {
        if (path.isEmpty())
            return false;
        return QProcess::startDetached(program(), {argumentFor(path)});
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure to start the browser is a folder not opened");
        return false;
    }
}
