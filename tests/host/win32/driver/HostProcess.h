#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tavix::win32test {

// One run of the host program: started with arguments, found by its window, ended.
class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Runs in the program's folder unless `workingFolder` is given.
    bool start(const std::wstring& program, const std::vector<std::wstring>& arguments,
        const std::wstring& workingFolder = {});
    // The exit code once the process has ended within `timeoutMs`.
    std::optional<DWORD> waitExit(DWORD timeoutMs);
    bool running() const;
    DWORD pid() const { return m_info.dwProcessId; }
    void kill();

    // The process's top-level window of the host's class, or null.
    HWND window() const;
    // Waits until that window exists and is visible.
    HWND waitVisibleWindow(DWORD timeoutMs) const;
    // Whether any top-level window of the process is visible right now.
    bool anyWindowVisible() const;

private:
    PROCESS_INFORMATION m_info{};
};

} // namespace tavix::win32test
