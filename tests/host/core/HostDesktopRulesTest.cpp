/*
 * Table-driven checks of the host's desktop rules as plain functions and small state objects, with
 * no system calls. One test walks a process snapshot for the descendants of process 10. The others
 * cover a timing gate between keys and buttons, the mapping of keys and button codes to media
 * action names, the tray menu's items and command mapping, and which held hotkeys act on repeat.
 * Each test calls the rule directly and compares its output with the expected values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/desktop/DescendantWalk.h"
#include "host/core/desktop/HotkeyRepeatRule.h"
#include "host/core/desktop/MediaKeys.h"
#include "host/core/desktop/TrayMenu.h"

using namespace tavix::host;

TEST(HostDesktopRules, TheDescendantWalkIsBreadthFirstAndVisitsEachProcessOnce)
{
    struct Case {
        const char* name;
        std::vector<ProcessEntry> snapshot;
        std::vector<int64_t> targets;
    };
    // Entries read as {id, parent id, optional start time}; the walk starts from 10. In the first
    // case 20, 21 and 22 come first in snapshot order, then 32 before 31, because 32's parent 20
    // was visited before 21. The duplicate 20 yields one target, and 10 itself is never a target
    // even when a descendant is recorded as its parent. An entry with a start time before its
    // parent's is dropped, equal times are kept, and a parent with no time accepts any child.
    const std::vector<Case> cases = {
        {"children before grandchildren", {{1, 0}, {10, 1}, {31, 21}, {20, 10}, {21, 10}, {40, 99}, {22, 10}, {32, 20}},
            {20, 21, 22, 32, 31}}, // 32 is a child of 20, 31 of 21
        {"a process that is its own parent", {{10, 1}, {20, 10}, {20, 20}, {30, 30}}, {20}},
        {"the host's recorded parent is a descendant", {{10, 25}, {25, 10}, {26, 25}}, {25, 26}},
        {"a stale cycle below the host", {{10, 1}, {20, 10}, {30, 20}, {20, 30}}, {20, 30}},
        {"no children", {{10, 1}, {11, 1}}, {}},
        // 30 is older than our child 20: its own parent ended long ago and 20 reused that id.
        {"a child older than its parent", {{10, 1, 100}, {20, 10, 200}, {30, 20, 50}, {31, 20, 200}}, {20, 31}},
        {"unknown start times are taken", {{10, 1, 100}, {20, 10}, {30, 20, 50}}, {20, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(descendantTargets(10, c.snapshot), c.targets) << c.name;
}

TEST(HostDesktopRules, TheGateDropsButtonsWithin700MsOfAKeyButNothingBeforeTheFirstKey)
{
    MediaKeyGate gate;
    // Before the first noteKey every button passes, even at time 0, so 0 does not mean "no key
    // yet".
    EXPECT_TRUE(gate.allowsButton(0)); // a steady clock may well start near 0
    EXPECT_TRUE(gate.allowsButton(5));
    gate.noteKey(1000);
    EXPECT_FALSE(gate.allowsButton(1000));
    // The window is inclusive: 1000 + 700 = 1700 is still dropped and 1701 passes.
    EXPECT_FALSE(gate.allowsButton(1700));
    EXPECT_TRUE(gate.allowsButton(1701));
    // A key noted at 0 is a real key, so a button at 300 falls inside its window.
    gate.noteKey(0);
    EXPECT_FALSE(gate.allowsButton(300));
}

TEST(HostDesktopRules, KeysAndButtonsMapToMediaActions)
{
    EXPECT_STREQ(mediaKeyAction(MediaKey::Next), "next");
    EXPECT_STREQ(mediaKeyAction(MediaKey::Previous), "prev");
    EXPECT_STREQ(mediaKeyAction(MediaKey::Stop), "pause");
    EXPECT_STREQ(mediaKeyAction(MediaKey::PlayPause), "toggle");
    // Codes 3, 5 and -1 have no action and must give nullptr, which is checked with EXPECT_EQ
    // rather than STREQ.
    const std::vector<std::pair<int32_t, const char*>> buttons = {
        {0, "play"}, {1, "pause"}, {2, "pause"}, {6, "next"}, {7, "prev"}, {3, nullptr}, {5, nullptr}, {-1, nullptr}};
    for (const auto& [code, action] : buttons) {
        if (action)
            EXPECT_STREQ(mediaButtonAction(code), action) << code;
        else
            EXPECT_EQ(mediaButtonAction(code), nullptr) << code;
    }
}

TEST(HostDesktopRules, TheTrayMenuGreysTheMediaItemsWithoutATrack)
{
    TrayLabels labels;
    labels.pause = u"Duraklat";
    // With both flags false the three media items are disabled, and the middle one shows the
    // default "Play" label even though pause was replaced.
    const std::vector<TrayMenuItem> idle = trayMenuItems(labels, false, false);
    ASSERT_EQ(idle.size(), 7u);
    std::vector<int32_t> ids;
    for (const TrayMenuItem& item : idle)
        ids.push_back(item.id);
    // Id 0 marks the two separators; the remaining ids are the tray constants in menu order.
    EXPECT_EQ(ids, (std::vector<int32_t>{kTrayShow, 0, kTrayPrevious, kTrayPlayPause, kTrayNext, 0, kTrayQuit}));
    EXPECT_TRUE(idle[0].enabled && idle[0].isDefault);
    EXPECT_TRUE(idle[1].isSeparator() && idle[5].isSeparator());
    EXPECT_FALSE(idle[2].enabled || idle[3].enabled || idle[4].enabled);
    EXPECT_TRUE(idle[6].enabled);
    EXPECT_EQ(idle[3].label, u"Play");

    const std::vector<TrayMenuItem> playing = trayMenuItems(labels, true, true);
    EXPECT_TRUE(playing[2].enabled && playing[3].enabled && playing[4].enabled);
    EXPECT_EQ(playing[3].label, u"Duraklat");
    EXPECT_FALSE(playing[3].isDefault);

    // The tray and thumb-button ids of each media command map to the same action name; 2006 and 0
    // map to no command.
    const std::vector<std::pair<int32_t, std::string>> commands = {{kTrayPrevious, "prev"}, {kThumbPrevious, "prev"},
        {kTrayPlayPause, "toggle"}, {kThumbPlayPause, "toggle"}, {kTrayNext, "next"}, {kThumbNext, "next"}};
    for (const auto& [id, action] : commands) {
        const TrayCommandEffect e = trayCommandFor(id);
        EXPECT_EQ(e.command, TrayCommand::Media) << id;
        EXPECT_EQ(e.mediaAction, action) << id;
    }
    EXPECT_EQ(trayCommandFor(kTrayShow).command, TrayCommand::Show);
    EXPECT_EQ(trayCommandFor(kTrayQuit).command, TrayCommand::Quit);
    EXPECT_EQ(trayCommandFor(2006).command, TrayCommand::None);
    EXPECT_EQ(trayCommandFor(0).command, TrayCommand::None);
}

TEST(HostDesktopRules, HeldHotkeysRepeatOnlyForTheVolumeKeys)
{
    HotkeyRepeatRule rule;
    // Ctrl+Alt+Right held: X reports release + press pairs with one timestamp.
    EXPECT_TRUE(rule.press(2, 100));
    rule.release(2, 600);
    EXPECT_FALSE(rule.press(2, 600));
    rule.release(2, 633);
    EXPECT_FALSE(rule.press(2, 633));
    rule.release(2, 700); // let go, then pressed again
    EXPECT_TRUE(rule.press(2, 950));

    // Ctrl+Alt+Up held: every repeat acts.
    EXPECT_TRUE(rule.press(4, 100));
    rule.release(4, 600);
    // Hotkey 4 acts on every repeat, even one at the same timestamp as the release.
    EXPECT_TRUE(rule.press(4, 600));

    // Detectable repeat: presses without a release.
    EXPECT_TRUE(rule.press(1, 10));
    // A second press without a release is a repeat: hotkey 1 ignores it, while hotkey 5 acts on it
    // again.
    EXPECT_FALSE(rule.press(1, 40));
    EXPECT_TRUE(rule.press(5, 10));
    EXPECT_TRUE(rule.press(5, 40));

    EXPECT_FALSE(rule.press(9, 10)); // no such hotkey
}
