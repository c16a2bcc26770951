#include "host/win32/SingleInstance.h"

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

void SingleInstance::ShowRunningCopy()
{
    const UINT message = RegisterWindowMessageW(kShowWindowMessage);
    if (message != 0)
        PostMessageW(HWND_BROADCAST, message, 0, 0);
}

} // namespace tavix::win32
