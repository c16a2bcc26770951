/*
 * Drives the host's X11 key handling on a private X server, pressing keys with xdotool. KeyHolder
 * connects as a second client and grabs Ctrl+Alt with a keycode chosen from the keyboard mapping,
 * so that the host's own grab of that combination fails. The first test checks the
 * setGlobalHotkeys result, arrow hotkeys with and without NumLock, and that media keys arrive only
 * while enabled. The second points at the host's window and counts "media" calls to check quick
 * presses, releasing the modifiers early, and auto-repeat.
 */
#include <QProcess>
#include <gtest/gtest.h>
#include <cstdlib>
#include <xcb/xcb.h>

#include "HostProcess.h"
#include "PrivateDesktop.h"
#include "support/Await.h"

using namespace tavix;
using channel::Value;
using test::HostProcess;

namespace {

// Another program on the same display holding Ctrl+Alt+Space.
struct KeyHolder {
    xcb_connection_t* connection = nullptr;
    bool held = false;

    explicit KeyHolder(const QString& display)
    {
        connection = xcb_connect(display.toLatin1().constData(), nullptr);
        // If the connection fails, held stays false and the test's ASSERT stops early.
        if (xcb_connection_has_error(connection))
            return;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        // Keycodes run from min to max inclusive.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        // Fetches the mapping for every keycode; each keycode has keysyms_per_keycode entries, and
        // only the first entry is compared.
        auto* map = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        if (!map)
            return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count && !held; ++i) {
            if (syms[i * map->keysyms_per_keycode] != 0x20)
                continue;
            const auto code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
            // A checked grab reports a conflict through xcb_request_check straight away, so each
            // keycode is tried in turn until one grab succeeds.
            auto cookie = xcb_grab_key_checked(connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, code,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            xcb_generic_error_t* error = xcb_request_check(connection, cookie);
            held = !error;
            // error is null on success; freeing a null pointer does nothing.
            std::free(error);
        }
        std::free(map);
    }
    ~KeyHolder() { xcb_disconnect(connection); }
};

} // namespace

TEST(HostKeys, HotkeysAndMediaKeysArriveThroughKeyGrabs)
{
    test::PrivateDesktop desktop;
    ASSERT_TRUE(desktop.startX()); // no window manager: it would hold Ctrl+Alt+arrows itself
    KeyHolder other(desktop.display());
    ASSERT_TRUE(other.held);
    HostProcess host;
    host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());
    const auto press = [&](const QString& keys) {
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    };

    auto failed = host.call("setGlobalHotkeys", Value::map({{"enabled", true}}));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->result, Value(int32_t{1})); // Ctrl+Alt+Space belongs to the other program

    // Events logged before the mark are ignored by waitForEvent.
    size_t mark = host.fromHost.size();
    press(QStringLiteral("ctrl+alt+Right"));
    EXPECT_TRUE(host.waitForEvent("media", Value("next"), mark));
    // With NumLock on the key still arrives.
    press(QStringLiteral("Num_Lock"));
    press(QStringLiteral("ctrl+alt+Left"));
    EXPECT_TRUE(host.waitForEvent("media", Value("prev"), mark));
    press(QStringLiteral("Num_Lock"));
    press(QStringLiteral("ctrl+alt+Up"));
    EXPECT_TRUE(host.waitForEvent("media", Value("volumeUp"), mark));

    // Media keys act while a track is loaded.
    host.call("setPlayback", Value::map({{"playing", true}, {"title", "Band - Song"}}));
    mark = host.fromHost.size();
    press(QStringLiteral("XF86AudioPlay"));
    EXPECT_TRUE(host.waitForEvent("media", Value("toggle"), mark));
    press(QStringLiteral("XF86AudioStop"));
    EXPECT_TRUE(host.waitForEvent("media", Value("pause"), mark));

    // Turned off they are not grabbed: the next event is the hotkey pressed after them.
    host.call("setMediaKeys", Value::map({{"enabled", false}}));
    mark = host.fromHost.size();
    press(QStringLiteral("XF86AudioPlay"));
    press(QStringLiteral("ctrl+alt+Down"));
    ASSERT_TRUE(host.waitForEvent("media", Value("volumeDown"), mark));
    // Every "media" call after the mark must be volumeDown, which shows that the disabled play key
    // sent nothing.
    for (size_t i = mark; i < host.fromHost.size(); ++i) {
        if (const auto* c = std::get_if<channel::MethodCall>(&host.fromHost[i]); c && c->method == "media") {
            EXPECT_EQ(c->argument, Value("volumeDown"));
        }
    }

    auto off = host.call("setGlobalHotkeys", Value::map({{"enabled", false}}));
    ASSERT_TRUE(off);
    // With nobody else holding the keys, turning hotkeys off returns 0.
    EXPECT_EQ(off->result, Value(int32_t{0}));
}

// Over the player's own window (the keys then come to the window, not the root) every press
// acts, also when Ctrl+Alt is let go before the key; a held volume key repeats.
TEST(HostKeys, EveryPressActsOverTheWindowAndAHeldVolumeKeyRepeats)
{
    test::PrivateDesktop desktop;
    ASSERT_TRUE(desktop.startX());
    HostProcess host;
    host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());
    auto failed = host.call("setGlobalHotkeys", Value::map({{"enabled", true}}));
    ASSERT_TRUE(failed);
    // No other client holds the keys here, so every grab succeeds.
    ASSERT_EQ(failed->result, Value(int32_t{0}));
    const auto xdotool = [&](const QStringList& arguments) { desktop.run(QStringLiteral("xdotool"), arguments); };
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")}); // the window starts at 10,10
    // Counts the "media" calls that carry the given action, from the index given onward.
    const auto count = [&](const char* action, size_t from) {
        int n = 0;
        for (size_t i = from; i < host.fromHost.size(); ++i) {
            if (const auto* c = std::get_if<channel::MethodCall>(&host.fromHost[i]); c && c->method == "media")
                n += c->argument == Value(action);
        }
        return n;
    };

    size_t mark = host.fromHost.size();
    for (int i = 0; i < 3; ++i)
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Right")});
    EXPECT_TRUE(test::spinUntil([&] { return count("next", mark) == 3; })) << count("next", mark);

    mark = host.fromHost.size();
    for (int i = 0; i < 3; ++i) {
        // Ctrl+Alt is released before Left, and each press must still count.
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+Left")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("Left")});
    }
    EXPECT_TRUE(test::spinUntil([&] { return count("prev", mark) == 3; })) << count("prev", mark);

    // The server repeats a held key after its delay (660 ms by default).
    mark = host.fromHost.size();
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+Up")});
    // Waits up to 4 s, well past the repeat delay, for at least three volumeUp calls from the held
    // key.
    const bool repeated = test::spinUntil([&] { return count("volumeUp", mark) >= 3; }, 4000);
    xdotool({QStringLiteral("keyup"), QStringLiteral("Up")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
    EXPECT_TRUE(repeated) << count("volumeUp", mark);
    // Held Right is one press.
    mark = host.fromHost.size();
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+Right")});
    // A predicate that is always false turns spinUntil into a 1.2 s wait, longer than the repeat
    // delay, so a held Right would have repeated by now.
    test::spinUntil([] { return false; }, 1200);
    xdotool({QStringLiteral("keyup"), QStringLiteral("Right")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
    EXPECT_TRUE(test::spinUntil([&] { return count("next", mark) >= 1; }));
    // The short wait gives any late repeat time to arrive before the count is checked.
    test::spinUntil([] { return false; }, 200);
    EXPECT_EQ(count("next", mark), 1);
}
