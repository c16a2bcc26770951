#pragma once

#include <windows.h>

namespace tavix::win32 {

inline constexpr wchar_t kSingleInstanceMutex[] = L"TavixMusic.SingleInstance";
inline constexpr wchar_t kShowWindowMessage[] = L"TavixMusic.ShowWindow";

// The named mutex that one running copy holds for its whole life.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Another copy holds the mutex.
    bool anotherIsRunning() const { return m_anotherRunning; }
    // Asks the running copy to show its window (a broadcast of the show-window message).
    static void ShowRunningCopy();

private:
    HANDLE m_mutex = nullptr;
    bool m_anotherRunning = false;
};

} // namespace tavix::win32
