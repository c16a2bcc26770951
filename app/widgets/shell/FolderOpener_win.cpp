#include "widgets/shell/FolderOpener.h"

#include <QDir>

#include "services/desktop/HandOff.h"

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
        // Handed to the desktop: the file browser stays open when the program closes.
        return HandOff::start(program(), {argumentFor(path)});
    } catch (...) {
        return false;
    }
}
