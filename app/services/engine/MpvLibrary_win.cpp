#include "services/engine/MpvLibrary.h"

#include <QDir>
#include <QLibrary>
#include <windows.h>

#include "services/common/AppPaths.h"

bool MpvLibrary::open(QLibrary& library)
{
    // libmpv-2.dll lives beside the app library, with the DLLs it imports; loaded by its path
    // with its own folder searched for those, as the host loads the app library. The module
    // stays loaded for the process, like the table of its entry points.
    const QString file = QDir::toNativeSeparators(QDir(AppPaths::dataDir()).filePath(QStringLiteral("libmpv-2.dll")));
    LoadLibraryExW(reinterpret_cast<const wchar_t*>(file.utf16()), nullptr,
        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    library.setFileName(file);
    return library.load();
}

QByteArray MpvLibrary::commandWord(const QString& word)
{
    // Not the ANSI code page of QFile::encodeName: it has no letters for most scripts.
    return word.toUtf8();
}
