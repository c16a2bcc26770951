/*
 * Starts the host program with a quoted command line and keeps its process and thread handles in
 * `m_info`. Its windows are found by enumerating every top-level window and matching the process
 * id. A WindowSearch passed through EnumWindows carries the filters (visible only, host class
 * only) and receives the first match. The destructor ends a process that still runs before it
 * closes both handles.
 */
#include "tests/host/win32/driver/HostProcess.h"

#include "tests/host/win32/driver/WineHostFixture.h"

namespace tavix::win32test {

namespace {

std::wstring quoted(const std::wstring& argument)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

struct WindowSearch {
    DWORD pid;
    bool visibleOnly;
    bool hostClassOnly;
    HWND found = nullptr;
};

BOOL CALLBACK visit(HWND window, LPARAM lparam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lparam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid)
        return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window))
        return TRUE;
    if (search->hostClassOnly) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) != L"TavixMusicWindow")
            return TRUE;
    }
    search->found = window;
    // Returning FALSE stops EnumWindows at the first match, so `found` holds that window.
    return FALSE;
}

} // namespace

HostProcess::~HostProcess()
{
    // kill runs while the process handle is still open, since running() needs it.
    kill();
    if (m_info.hProcess)
        CloseHandle(m_info.hProcess);
    if (m_info.hThread)
        CloseHandle(m_info.hThread);
}

bool HostProcess::start(
    const std::wstring& program, const std::vector<std::wstring>& arguments, const std::wstring& workingFolder)
{
    std::wstring commandLine = quoted(program);
    for (const std::wstring& argument : arguments)
        commandLine += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // With no folder given, the part of the program path before its last backslash is used.
    const std::wstring folder = workingFolder.empty() ? program.substr(0, program.find_last_of(L'\\')) : workingFolder;
    // CreateProcessW may write into the command line, hence the mutable buffer; no handles are
    // inherited.
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
               &startup, &m_info)
        != FALSE;
}

std::optional<DWORD> HostProcess::waitExit(DWORD timeoutMs)
{
    if (!m_info.hProcess || WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

bool HostProcess::running() const
{
    // A zero-time wait that times out means the process object is not yet signalled.
    return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

void HostProcess::kill()
{
    if (running()) {
        // Exit code 99; the wait of up to 10 s lets later checks see the process as ended.
        TerminateProcess(m_info.hProcess, 99);
        WaitForSingleObject(m_info.hProcess, 10000);
    }
}

HWND HostProcess::window() const
{
    // Hidden windows count here; waitVisibleWindow adds the visibility check.
    WindowSearch search{m_info.dwProcessId, false, true};
    EnumWindows(&visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND HostProcess::waitVisibleWindow(DWORD timeoutMs) const
{
    HWND found = nullptr;
    spinUntil(
        [&] {
            found = window();
            return found && IsWindowVisible(found);
        },
        timeoutMs);
    // spinUntil's result is not used, so the window is checked once more and a timeout gives null.
    return found && IsWindowVisible(found) ? found : nullptr;
}

bool HostProcess::anyWindowVisible() const
{
    WindowSearch search{m_info.dwProcessId, true, false};
    EnumWindows(&visit, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
}

} // namespace tavix::win32test
