#include "services/engine/MpvLibrary.h"

#include <QLibrary>
#include <windows.h>

#include "services/common/AppPaths.h"

QStringList MpvLibrary::libraryNames()
{
    return {QStringLiteral("libmpv-2.dll"), QStringLiteral("mpv-2.dll"), QStringLiteral("mpv-1.dll")};
}

QStringList MpvLibrary::searchFolders()
{
    // Beside the app library first, where the program ships it, then beside the program: never
    // the working folder or PATH, where anyone's DLL of that name could be.
    return {AppPaths::dataDir(), AppPaths::programDir()};
}

bool MpvLibrary::open(QLibrary& library, const QString& file)
{
    // Loaded by its path with its own folder searched for the DLLs it imports, as the host loads
    // the app library. The module stays loaded for the process, like the table of its entry
    // points. QLibrary then takes the loaded module, or gives the loader's words on why not.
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
