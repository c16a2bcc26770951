/*
 * Finds the running program's folder by asking for its module path in a buffer that doubles until
 * the path fits. It also joins a relative name onto that folder, refusing any name that looks
 * absolute.
 */
#include "host/win32/engine/ProgramFolder.h"

#include <windows.h>

#include <vector>

namespace tavix::engine {

std::wstring programFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A count equal to the buffer size means the path was cut off. The buffer grows from
        // MAX_PATH until the path fits, or until a try with 32768 or more characters still falls
        // short.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const size_t slash = path.find_last_of(L'\\');
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring resolveInProgramFolder(const std::wstring& relative)
{
    const bool absolute =
        relative.empty() || relative[0] == L'\\' || relative[0] == L'/' || (relative.size() > 1 && relative[1] == L':');
    const std::wstring folder = programFolder();
    if (absolute || folder.empty())
        return {};
    return folder + L"\\" + relative;
}

} // namespace tavix::engine
