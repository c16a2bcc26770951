// The second copy's request to the running one: the right to come forward goes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win32/SingleInstance.h"
#include "host/win32/Win32Window.h"

namespace tavix::win32test {

TEST(SingleInstance, TheRunningCopyMayComeForwardBeforeItIsAskedToShow)
{
    // A window of the host's class in this process stands for the running copy.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = win32::kWindowClassName;
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND running = CreateWindowExW(
        0, win32::kWindowClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(running, nullptr);

    std::vector<std::string> calls;
    win32::SingleInstance::ShowCalls fake = win32::SingleInstance::systemShowCalls();
    fake.allowSetForegroundWindow = [&](DWORD pid) {
        calls.push_back("allow " + std::to_string(pid));
        return TRUE;
    };
    fake.broadcast = [&](UINT message) {
        calls.push_back("broadcast " + std::to_string(message));
        return TRUE;
    };
    win32::SingleInstance::showRunningCopy(fake);
    const UINT show = RegisterWindowMessageW(win32::kShowWindowMessage);
    EXPECT_EQ(calls,
        (std::vector<std::string>{
            "allow " + std::to_string(GetCurrentProcessId()), "broadcast " + std::to_string(show)}));

    DestroyWindow(running);
    UnregisterClassW(win32::kWindowClassName, wc.hInstance);
}

} // namespace tavix::win32test
