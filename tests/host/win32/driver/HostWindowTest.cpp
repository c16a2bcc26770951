// The host window under wine: the remembered size, its limits, DPI and mini mode.
#include "tests/host/win32/driver/WineHostFixture.h"

#include <cmath>
#include <functional>

#include "host/core/WindowGeometry.h"
#include "host/core/desktop/TrayMenu.h"

namespace tavix::win32test {

namespace {

int width(const RECT& rc)
{
    return rc.right - rc.left;
}
int height(const RECT& rc)
{
    return rc.bottom - rc.top;
}

// The pointer's press, travel and release as the system gets them from the mouse.
void dragPointer(POINT from, POINT to)
{
    const auto at = [](POINT point, DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
        return input;
    };
    INPUT inputs[] = {at(from, 0), at(from, MOUSEEVENTF_LEFTDOWN), at(to, 0), at(to, MOUSEEVENTF_LEFTUP)};
    SendInput(4, inputs, sizeof(INPUT));
}

// A visible top-level window of process `pid` other than `main` (the app's dialog), or null.
HWND otherWindowOf(DWORD pid, HWND main)
{
    struct Search {
        DWORD pid;
        HWND main;
        HWND found;
    } search{pid, main, nullptr};
    EnumWindows(
        [](HWND candidate, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(candidate, &owner);
            if (owner == s->pid && candidate != s->main && IsWindowVisible(candidate)) {
                s->found = candidate;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// The app's file dialog runs in a loop of its own, on the app's stack: a quit that comes meanwhile
// (the tray menu's or the app's) ends the dialog first and the app after it, from the main loop.
TEST_F(WineHostTest, QuitWhileTheAppShowsAFileDialogEndsTheProcess)
{
    const struct {
        const char* name;
        std::function<void()> quit;
    } ways[] = {
        {"tray menu", [&] { PostMessageW(window, WM_COMMAND, MAKEWPARAM(host::kTrayQuit, 0), 0); }},
        {"the app's call", [&] { bridge->send("quit"); }},
    };
    for (const auto& way : ways) {
        ASSERT_NO_FATAL_FAILURE(launch());
        bridge->showDialog();
        ASSERT_TRUE(bridge->waitForNotes(1, 30000)) << way.name;
        ASSERT_TRUE(spinUntil([&] { return otherWindowOf(host->pid(), window) != nullptr; }, 30000))
            << way.name << ": the dialog shows";
        way.quit();
        const std::optional<DWORD> code = host->waitExit(60000);
        ASSERT_TRUE(code.has_value()) << way.name << ": the program is still running after Quit";
        EXPECT_EQ(*code, 0u) << way.name;
        bridge->waitForNotes(2, 5000);
        EXPECT_EQ(bridge->notes(), (std::vector<std::string>{"dialog shown", "dialog ended"})) << way.name;
    }
}

// The app asks for the move once the pointer has gone past the drag distance; a quick drag is
// over by the time the host hears of it, and the window still goes the whole way.
TEST_F(WineHostTest, AQuickDragThatEndedBeforeTheCallCameStillMovesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const RECT before = windowRect();
    dragPointer(POINT{before.left + 400, before.top + 30}, POINT{before.left + 520, before.top + 110});
    // The app hears of the pointer only through the host's loop: the call comes after the loop
    // has taken the press and the release.
    bridge->settleInput();
    ASSERT_TRUE(bridge->waitForNotes(1, 10000));
    ASSERT_EQ(bridge->notes(), std::vector<std::string>{"input taken"});
    ASSERT_TRUE(call("startDrag"));
    const RECT after = windowRect();
    EXPECT_EQ(after.left - before.left, 120);
    EXPECT_EQ(after.top - before.top, 80);
    EXPECT_EQ(width(after), width(before));
    quitAndExpectCleanExit();
}

TEST_F(WineHostTest, SizeIsRememberedAfterAResizeButNeverWhileMinimisedOrMaximised)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    RECT rc = windowRect();
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(width(rc), 1280);
    EXPECT_EQ(height(rc), 720);

    // Truncated toward zero; numbers that are not finite or do not fit count as 0.
    ASSERT_TRUE(call("resizeBy", channel::Value::map({{"dx", 100.9}, {"dy", -20.7}})));
    ASSERT_TRUE(call("resizeBy", channel::Value::map({{"dx", std::nan("")}, {"dy", 1e300}})));
    ASSERT_TRUE(call("resizeBy", channel::Value::map({{"dx", -INFINITY}})));
    rc = windowRect();
    EXPECT_EQ(width(rc), 1380);
    EXPECT_EQ(height(rc), 700);
    EXPECT_TRUE(spinUntil([&] { return stateFile() == "1380 700"; }, 10000)) << stateFile();

    ASSERT_TRUE(call("maximize"));
    auto maximized = call("isMaximized");
    ASSERT_TRUE(maximized);
    EXPECT_EQ(maximized->result, channel::Value(true));
    ASSERT_TRUE(call("maximize"));
    ASSERT_TRUE(call("minimize"));
    ASSERT_TRUE(spinUntil([&] { return IsIconic(window) != FALSE; }, 10000));
    quitAndExpectCleanExit();
    EXPECT_EQ(stateFile(), "1380 700");

    ASSERT_NO_FATAL_FAILURE(launch());
    rc = windowRect();
    EXPECT_EQ(width(rc), 1380);
    EXPECT_EQ(height(rc), 700);
    quitAndExpectCleanExit();
}

TEST_F(WineHostTest, RememberedSizeIsClampedToTheWorkArea)
{
    CreateDirectoryW((folder() + L"\\local\\Tavix Music").c_str(), nullptr);
    ASSERT_TRUE(writeFileText(stateFilePath(), "9000 7000 and more"));
    ASSERT_NO_FATAL_FAILURE(launch());
    const RECT work = workArea();
    const RECT rc = windowRect();
    EXPECT_EQ(width(rc), width(work));
    EXPECT_EQ(height(rc), height(work));
    quitAndExpectCleanExit();
}

class WineHostDpiTest : public WineHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(WineHostDpiTest, OpeningPlaceAndMiniModeFollowTheDpi)
{
    const int dpi = GetParam();
    const double scale = dpi / 96.0;
    setSystemDpi(static_cast<DWORD>(dpi));
    ASSERT_NO_FATAL_FAILURE(launch());
    const RECT before = windowRect();
    EXPECT_EQ(before.left, static_cast<int>(10 * scale));
    EXPECT_EQ(before.top, static_cast<int>(10 * scale));
    EXPECT_EQ(width(before), static_cast<int>(1280 * scale));
    EXPECT_EQ(height(before), static_cast<int>(720 * scale));

    ASSERT_TRUE(call("setMiniMode", channel::Value::map({{"enabled", true}})));
    const RECT work = workArea();
    const host::Rect expected = host::miniModeRect(host::Rect{work.left, work.top, width(work), height(work)}, dpi);
    RECT mini = windowRect();
    EXPECT_EQ(mini.left, expected.x);
    EXPECT_EQ(mini.top, expected.y);
    EXPECT_EQ(width(mini), host::mulDiv(380, dpi, 96));
    EXPECT_EQ(height(mini), host::mulDiv(112, dpi, 96));
    EXPECT_EQ(work.right - mini.right, host::mulDiv(16, dpi, 96));
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The system's maximise command does nothing in mini mode.
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(window));

    // Anything but the bool true leaves mini mode.
    ASSERT_TRUE(call("setMiniMode", channel::Value::map({{"enabled", 1}})));
    const RECT after = windowRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(width(after), width(before));
    EXPECT_EQ(height(after), height(before));
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    quitAndExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Dpi, WineHostDpiTest, ::testing::Values(96, 144));

} // namespace tavix::win32test
