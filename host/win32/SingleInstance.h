#pragma once

#include <windows.h>

#include <functional>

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
    // What showing the running copy asks of the system; the real calls by default.
    struct ShowCalls {
        std::function<HWND()> findRunningWindow;
        std::function<BOOL(DWORD pid)> allowSetForegroundWindow;
        std::function<BOOL(UINT message)> broadcast;
    };
    static ShowCalls systemShowCalls();

    // Asks the running copy to show its window (a broadcast of the show-window message). This
    // copy was started by the user, so it may bring a window forward: it passes that right on
    // to the running copy first, which otherwise could only flash in the taskbar.
    static void showRunningCopy(const ShowCalls& calls = systemShowCalls());

private:
    HANDLE m_mutex = nullptr;
    bool m_anotherRunning = false;
};

} // namespace tavix::win32
