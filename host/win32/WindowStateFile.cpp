#include "host/win32/WindowStateFile.h"

#include <windows.h>

#include "host/win32/engine/ProgramFolder.h"

namespace tavix::win32 {

std::wstring stateFilePath()
{
    wchar_t buffer[260] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 260);
    std::wstring folder;
    if (length >= 1 && length <= 259)
        folder = std::wstring(buffer, length) + L"\\Tavix Music";
    else
        folder = engine::programFolder();
    CreateDirectoryW(folder.c_str(), nullptr); // usually exists already
    return folder + L"\\window_state.txt";
}

std::optional<host::Size> readWindowState()
{
    HANDLE file = CreateFileW(
        stateFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    char buffer[64] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(file, buffer, 63, &read, nullptr);
    CloseHandle(file);
    if (!ok || read == 0)
        return std::nullopt;
    return host::parseWindowState(std::string_view(buffer, read));
}

void saveWindowSize(int32_t width, int32_t height)
{
    const std::string text = host::formatWindowState(host::Size{width, height});
    if (text.empty())
        return;
    // Written under a temporary name and renamed, so a crash never leaves half a file.
    const std::wstring path = stateFilePath();
    const std::wstring temporary = path + L".part";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    // The bytes reach the disk before the rename, so a full disk never leaves a short file.
    const BOOL ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok || written != text.size() || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(temporary.c_str());
}

} // namespace tavix::win32
