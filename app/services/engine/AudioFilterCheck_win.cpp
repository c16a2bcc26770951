#include "services/engine/AudioFilterCheck.h"

#include <QDir>
#include <QLibrary>
#include <windows.h>

#include "services/common/AppPaths.h"

bool AudioFilterCheck::open(QLibrary& library)
{
    // The one beside libmpv-2.dll, which it imports, loaded the way the player layer loads
    // libmpv: by its path, with its own folder searched for the DLLs it needs.
    const QString file = QDir::toNativeSeparators(QDir(AppPaths::dataDir()).filePath(QStringLiteral("avfilter-8.dll")));
    LoadLibraryExW(reinterpret_cast<const wchar_t*>(file.utf16()), nullptr,
        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    library.setFileName(file);
    return library.load();
}
