// The tray, taskbar buttons, hotkeys and media keys of the host under wine: the driver posts the
// system's messages to the host window, or types real keys, and reads the "media" events.
#include "tests/host/win32/driver/WineHostFixture.h"

#include "host/core/HotkeyTable.h"

namespace tavix::win32test {

namespace {

constexpr UINT kMediaKeyMessage = WM_APP + 2;
constexpr UINT kMediaButtonMessage = WM_APP + 3;
constexpr WORD kThumbClicked = 0x1800;

const UINT kHotkeyKeys[] = {VK_SPACE, VK_RIGHT, VK_LEFT, VK_UP, VK_DOWN};

UINT hotkeyModifiers(const host::HotkeyEntry& entry)
{
    return MOD_CONTROL | MOD_ALT | (entry.repeatAllowed ? 0 : MOD_NOREPEAT);
}

void typeKeys(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *it;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

using Actions = std::vector<std::string>;

} // namespace

class WineHostFeatureTest : public WineHostTest {
protected:
    // A round trip: everything posted to the host before it has been handled when it returns.
    void sync() { ASSERT_TRUE(call("isMaximized")); }
    void post(UINT message, WPARAM wparam, LPARAM lparam = 0) { PostMessageW(window, message, wparam, lparam); }
    bool waitForActions(size_t count)
    {
        return spinUntil(
            [&] {
                bridge->waitForEvents(bridge->events().size() + 1, 100);
                return bridge->mediaActions().size() >= count;
            },
            15000);
    }
};

TEST_F(WineHostFeatureTest, HotkeysCountTakenCombinationsAndSendTheirActions)
{
    // Another program holds all five combinations, with the host's exact modifiers.
    for (size_t i = 0; i < host::kHotkeyTable.size(); ++i)
        ASSERT_TRUE(
            RegisterHotKey(nullptr, 100 + static_cast<int>(i), hotkeyModifiers(host::kHotkeyTable[i]), kHotkeyKeys[i]));
    ASSERT_NO_FATAL_FAILURE(launch());
    auto taken = call("setGlobalHotkeys");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->result, channel::Value(5));
    for (int i = 0; i < 5; ++i)
        UnregisterHotKey(nullptr, 100 + i);
    auto free = call("setGlobalHotkeys", channel::Value::map({{"enabled", true}}));
    ASSERT_TRUE(free);
    EXPECT_EQ(free->result, channel::Value(0));

    for (WPARAM id : {1, 2, 3, 4, 5, 9})
        post(WM_HOTKEY, id);
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(bridge->mediaActions(), (Actions{"toggle", "next", "prev", "volumeUp", "volumeDown"}));

    // A real press of Ctrl+Alt+Space reaches the host as its hotkey.
    typeKeys({VK_CONTROL, VK_MENU, VK_SPACE});
    ASSERT_TRUE(waitForActions(6));
    EXPECT_EQ(bridge->mediaActions().back(), "toggle");

    auto off = call("setGlobalHotkeys", channel::Value::map({{"enabled", false}}));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->result, channel::Value(0));
    EXPECT_TRUE(RegisterHotKey(nullptr, 100, hotkeyModifiers(host::kHotkeyTable[0]), VK_SPACE))
        << "released by the host";
    UnregisterHotKey(nullptr, 100);
    quitAndExpectCleanExit();
}

TEST_F(WineHostFeatureTest, ThumbnailAndTrayCommandsCloseToTrayAndQuitFromTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    post(WM_COMMAND, MAKEWPARAM(1002, 0)); // a thumbnail id counts only as a thumbnail click
    post(WM_COMMAND, MAKEWPARAM(1002, kThumbClicked));
    post(WM_COMMAND, MAKEWPARAM(1001, kThumbClicked));
    post(WM_COMMAND, MAKEWPARAM(1003, kThumbClicked));
    for (WORD id : {2002, 2003, 2004})
        post(WM_COMMAND, MAKEWPARAM(id, 0));
    post(WM_COMMAND, MAKEWPARAM(2003, 1)); // menu ids count whatever the high word
    // The shell's announcements (no wine taskbar sends them) make the buttons and the icon.
    post(RegisterWindowMessageW(L"TaskbarButtonCreated"), 0);
    post(RegisterWindowMessageW(L"TaskbarCreated"), 0);
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(bridge->mediaActions(), (Actions{"toggle", "prev", "next", "prev", "toggle", "next", "toggle"}));
    ASSERT_TRUE(call("setPlayback", channel::Value::map({{"playing", true}, {"title", "Song"}})));

    // Close to tray hides the window; the second copy's message brings it back.
    ASSERT_TRUE(call("setCloseToTray", channel::Value::map({{"enabled", true}, {"quit", "Beenden"}})));
    post(WM_CLOSE, 0);
    ASSERT_TRUE(spinUntil([&] { return !IsWindowVisible(window); }, 10000)) << "hidden to the tray";
    post(RegisterWindowMessageW(L"TavixMusic.ShowWindow"), 0);
    ASSERT_TRUE(spinUntil([&] { return IsWindowVisible(window) != FALSE; }, 10000)) << "shown from the tray";
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(bridge->windowHiddenValues(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(host->running());

    // The menu's quit ends the program even with close to tray on.
    post(WM_COMMAND, MAKEWPARAM(2005, 0));
    const std::optional<DWORD> code = host->waitExit(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

TEST_F(WineHostFeatureTest, MediaKeysNeedATrackAndTheSwitchAndSilenceTheOverlayFor700Ms)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    post(kMediaKeyMessage, VK_MEDIA_PLAY_PAUSE); // no track yet
    ASSERT_TRUE(call("setPlayback", channel::Value::map({{"playing", true}, {"title", "Song"}})));
    for (WPARAM key : {VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK, VK_MEDIA_STOP, VK_MEDIA_PLAY_PAUSE})
        post(kMediaKeyMessage, key);
    post(kMediaButtonMessage, 1); // the overlay's report of the same press
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(bridge->mediaActions(), (Actions{"next", "prev", "pause", "toggle"}));

    ASSERT_TRUE(call("setMediaKeys", channel::Value::map({{"enabled", false}})));
    post(kMediaKeyMessage, VK_MEDIA_PLAY_PAUSE);
    ASSERT_NO_FATAL_FAILURE(sync());
    Sleep(800); // past the overlay's quiet time: its buttons work without the switch
    for (WPARAM code : {0, 1, 2, 6, 7, 5})
        post(kMediaButtonMessage, code);
    ASSERT_NO_FATAL_FAILURE(sync());
    EXPECT_EQ(
        bridge->mediaActions(), (Actions{"next", "prev", "pause", "toggle", "play", "pause", "pause", "next", "prev"}));

    // A real key press goes through the host's keyboard hook.
    ASSERT_TRUE(call("setMediaKeys"));
    typeKeys({VK_MEDIA_PLAY_PAUSE});
    ASSERT_TRUE(waitForActions(10));
    EXPECT_EQ(bridge->mediaActions().back(), "toggle");
    quitAndExpectCleanExit();
}

} // namespace tavix::win32test
