/*
 * Holds a named mutex that tells a new copy whether another copy is already running, and lets that
 * new copy wake the running one. It finds the running window's process, passes on its own right to
 * bring a window forward, then broadcasts a registered message; the system calls sit behind
 * replaceable functions.
 */
#include "host/win32/SingleInstance.h"

#include "host/win32/Win32Window.h"

namespace tavix::win32 {

SingleInstance::SingleInstance()
{
    m_mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
    // Without a handle start-up goes on: a failure must not keep the program from running.
    m_anotherRunning = m_mutex && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance()
{
    if (m_mutex)
        CloseHandle(m_mutex);
}

SingleInstance::ShowCalls SingleInstance::systemShowCalls()
{
    return {
        [] { return FindWindowW(kWindowClassName, nullptr); },
        [](DWORD pid) { return AllowSetForegroundWindow(pid); },
        [](UINT message) { return PostMessageW(HWND_BROADCAST, message, 0, 0); },
    };
}

void SingleInstance::showRunningCopy(const ShowCalls& calls)
{
    const UINT message = RegisterWindowMessageW(kShowWindowMessage);
    if (message == 0)
        return;
    DWORD pid = 0;
    if (HWND running = calls.findRunningWindow())
        GetWindowThreadProcessId(running, &pid);
    // When no window is found, pid stays 0 and ASFW_ANY hands the right to any process instead.
    calls.allowSetForegroundWindow(pid != 0 ? pid : ASFW_ANY);
    calls.broadcast(message);
}

} // namespace tavix::win32
