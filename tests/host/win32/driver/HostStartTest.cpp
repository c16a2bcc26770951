// Start-up of the host under wine: one instance, the exit codes, the app's entry arguments.
#include "tests/host/win32/driver/WineHostFixture.h"

namespace tavix::win32test {

// The window is minimised first, so a second start that shows it again can be seen as a change.
TEST_F(WineHostTest, SecondStartExitsZeroAndShowsTheRunningWindow)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(call("minimize"));
    ASSERT_TRUE(spinUntil([&] { return IsIconic(window) != FALSE; }, 10000));

    HostProcess second;
    ASSERT_TRUE(second.start(hostProgram(), {L"--second"}));
    const std::optional<DWORD> code = second.waitExit(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    EXPECT_TRUE(spinUntil([&] { return IsWindowVisible(window) && !IsIconic(window); }, 10000))
        << "the running copy shows its window";
    ASSERT_TRUE(bridge->waitForEvents(2, 10000));
    // Two window-hidden events from the bridge: true when minimised, then false when the second
    // start showed the window again.
    EXPECT_EQ(bridge->windowHiddenValues(), (std::vector<bool>{true, false}));
    quitAndExpectCleanExit();
}

TEST_F(WineHostTest, WithoutItsOwnDataFolderExitsOneAndShowsNothing)
{
    const std::wstring bare = folder() + L"\\bare";
    ASSERT_TRUE(CreateDirectoryW(bare.c_str(), nullptr));
    // The copy keeps the host's program name but sits in a folder with no data folder beside it.
    const std::wstring program = bare + L"\\Tavix Music.exe";
    ASSERT_TRUE(CopyFileW(hostProgram().c_str(), program.c_str(), FALSE));

    // The working folder has a data folder with the library: it must never be searched.
    const std::wstring realFolder = hostProgram().substr(0, hostProgram().find_last_of(L'\\'));
    HostProcess process;
    ASSERT_TRUE(process.start(program, {}, realFolder));
    bool sawWindow = false;
    std::optional<DWORD> code;
    const DWORD start = GetTickCount();
    // waitExit(0) only polls, so the loop keeps checking for a visible window until the process
    // ends or 30 seconds pass.
    while (!(code = process.waitExit(0)) && GetTickCount() - start < 30000)
        sawWindow = sawWindow || process.anyWindowVisible();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1u);
    EXPECT_FALSE(sawWindow);
}

TEST_F(WineHostTest, ArgumentsReachTheAppWithoutTheProgramPath)
{
    // 0xD800 is a lone high surrogate, which has no UTF-8 form.
    const std::wstring unpaired = std::wstring(L"a") + wchar_t(0xD800) + L"b";
    ASSERT_NO_FATAL_FAILURE(launch({L"--open", L"w\u00f6rld \u00fc", unpaired, L"\U0001F3B5"}));
    EXPECT_EQ(
        bridge->arguments(), (std::vector<std::string>{"--open", "w\xc3\xb6rld \xc3\xbc", "", "\xf0\x9f\x8e\xb5"}));
    quitAndExpectCleanExit();
}

} // namespace tavix::win32test
