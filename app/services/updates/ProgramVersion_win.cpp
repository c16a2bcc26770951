/*
 * Reads the running executable's ProductVersion string from its Windows version resource and cuts
 * it at the first "+". The path is fetched into a buffer that grows until it fits. The resource's
 * first translation entry then picks the language and code page used to look up the string. Any
 * failed step yields an empty text, and the result is kept for the whole run.
 */
#include "services/updates/ProgramVersion.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {

// The running executable's path, however long.
std::wstring executablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return std::wstring();
        // GetModuleFileNameW truncates a path that does not fit and returns the full buffer size,
        // so only a shorter length is a complete path. Otherwise the buffer doubles, from 260 to
        // 520 to 1040 characters, and the call is tried again.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The ProductVersion text of the file's version resource in its first language, or empty.
QString productVersionOf(const std::wstring& file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return QString();
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return QString();
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* found = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &found, &bytes) || bytes < sizeof(Translation))
        return QString();
    const auto* translation = static_cast<const Translation*>(found);
    // Language and code page become four lowercase hex digits each: language 0x409 with code page
    // 1200 gives the key segment "040904b0".
    const std::wstring key = QStringLiteral("\\StringFileInfo\\%1%2\\ProductVersion")
                                 .arg(translation->language, 4, 16, QLatin1Char('0'))
                                 .arg(translation->codePage, 4, 16, QLatin1Char('0'))
                                 .toStdWString();
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &found, &length) || length == 0)
        return QString();
    return QString::fromWCharArray(static_cast<const wchar_t*>(found)).trimmed();
}

} // namespace

QString ProgramVersion::current()
{
    // Read once: the resource of a running program does not change.
    static const QString version = fromProduct(productVersionOf(executablePath()));
    return version;
}
