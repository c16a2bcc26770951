#include "widgets/shell/FolderOpener.h"

#include <QDir>
#include <windows.h>

#include "services/common/IgnoredError.h"
#include "services/desktop/HandOff.h"

QString FolderOpener::program()
{
    // By its full path in the Windows folder: a bare name is looked up in the current and the
    // program's folders first, where anything called explorer.exe could stand.
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return QStringLiteral("C:\\Windows\\explorer.exe");
    return QDir::toNativeSeparators(
        QDir(QString::fromWCharArray(folder, int(length))).filePath(QStringLiteral("explorer.exe")));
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
        IgnoredError::note(std::current_exception(), "any failure to start the browser is a folder not opened");
        return false;
    }
}
