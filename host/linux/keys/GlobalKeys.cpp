/*
 * Grabs keys on the X11 root window so the player reacts to them from any application: the
 * Ctrl+Alt hotkeys of kHotkeyTable and the four media keys. The constructor takes the connection
 * from Qt, resolves every keysym to a keycode and finds the NumLock bit, then installs itself as a
 * native event filter. applyHotkeys and setMediaKeysGrabbed grab or release keys, and
 * nativeEventFilter turns matching key events into hotkey and mediaKey signals. Without an X11
 * connection no grab is ever made.
 */
#include "keys/GlobalKeys.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

using namespace tavix::host;

namespace {

constexpr uint32_t kNumLockSym = 0xff7f;
constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

uint32_t keysymOf(HotkeyKey key)
{
    switch (key) {
    case HotkeyKey::Space: return 0x0020;
    case HotkeyKey::Left: return 0xff51;
    case HotkeyKey::Up: return 0xff52;
    case HotkeyKey::Right: return 0xff53;
    case HotkeyKey::Down: return 0xff54;
    }
    return 0;
}

struct MediaSym {
    MediaKey key;
    uint32_t keysym;
};
constexpr MediaSym kMediaSyms[] = {
    {MediaKey::PlayPause, 0x1008ff14}, // XF86AudioPlay
    {MediaKey::Stop, 0x1008ff15},      // XF86AudioStop
    {MediaKey::Previous, 0x1008ff16},  // XF86AudioPrev
    {MediaKey::Next, 0x1008ff17},      // XF86AudioNext
};

// The server's keyboard mapping, asked for once.
class KeyboardMapping {
public:
    explicit KeyboardMapping(xcb_connection_t* connection)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_first = setup->min_keycode;
        // Covers every keycode the server uses; for example, 8 to 255 gives 248 rows of
        // keysyms_per_keycode symbols each.
        m_count = setup->max_keycode - setup->min_keycode + 1;
        m_reply.reset(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, m_first, static_cast<uint8_t>(m_count)), nullptr));
    }

    // 0 when no key has the symbol.
    uint8_t keycodeOf(uint32_t keysym) const
    {
        // A failed mapping request leaves every keycode at 0, which grab() skips.
        if (!m_reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m_reply.get());
        const int perCode = m_reply->keysyms_per_keycode;
        // The key's own (unshifted) symbol first, then any column.
        for (int column = 0; column < perCode; ++column) {
            for (int i = 0; i < m_count; ++i) {
                if (syms[i * perCode + column] == keysym)
                    return static_cast<uint8_t>(m_first + i);
            }
        }
        return 0;
    }

private:
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> m_reply{nullptr, &std::free};
    uint8_t m_first = 0;
    int m_count = 0;
};

} // namespace

GlobalKeys::GlobalKeys()
{
    // Qt offers an X11 interface only when running on X11; otherwise m_connection stays null and
    // the keys stay ungrabbed.
    if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        m_connection = x11->connection();
    if (!m_connection)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        m_connection = nullptr;
        return;
    }
    m_root = screens.data->root;
    // One look at the keyboard for every key: each question to the server waits for its answer.
    const xcb_get_modifier_mapping_cookie_t modifiers = xcb_get_modifier_mapping(m_connection);
    const KeyboardMapping mapping(m_connection);
    // The modifier mapping was requested before the keyboard mapping, so its answer is already on
    // the way while the first one is awaited.
    m_numLock = numLockMask(modifiers, mapping.keycodeOf(kNumLockSym));
    for (const HotkeyEntry& entry : kHotkeyTable)
        m_hotkeyCodes.push_back({entry.id, mapping.keycodeOf(keysymOf(entry.key))});
    for (const MediaSym& m : kMediaSyms)
        m_mediaCodes.push_back({m.key, mapping.keycodeOf(m.keysym)});
    qApp->installNativeEventFilter(this);
}

GlobalKeys::~GlobalKeys()
{
    if (!m_connection)
        return;
    if (qApp)
        qApp->removeNativeEventFilter(this);
    ungrab(m_hotkeyGrabs);
    ungrab(m_mediaGrabs);
    xcb_flush(m_connection);
}

uint16_t GlobalKeys::numLockMask(xcb_get_modifier_mapping_cookie_t modifiers, uint8_t code) const
{
    // Mod2 is assumed when the answer or NumLock's keycode is missing.
    uint16_t mask = XCB_MOD_MASK_2;
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(m_connection, modifiers, nullptr);
    if (!reply || !code) {
        std::free(reply);
        return mask;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    // The eight rows are Shift, Lock, Control and Mod1 to Mod5; the row holding NumLock's keycode
    // gives the bit. For example, row 4 gives 1<<4, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < per; ++k) {
            if (codes[modifier * per + k] == code)
                mask = static_cast<uint16_t>(1u << modifier);
        }
    }
    std::free(reply);
    return mask;
}

std::vector<bool> GlobalKeys::grab(const std::vector<Grab>& keys, std::vector<Grab>& into)
{
    // Each key is grabbed four times, with and without CapsLock and NumLock, because a grab
    // matches its modifier state exactly.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, m_numLock, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | m_numLock)};
    // Every request goes out before the first answer is awaited: one round trip for them all.
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab& key : keys) {
        if (!key.keycode)
            continue;
        for (uint16_t lock : locks) {
            cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, static_cast<uint16_t>(key.modifiers | lock),
                key.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    std::vector<bool> grabbed(keys.size(), false);
    size_t next = 0;
    // Keys with keycode 0 were also skipped when sending, so next walks the cookies in the order
    // they were made.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].keycode)
            continue;
        std::vector<Grab> made;
        bool ok = true;
        for (uint16_t lock : locks) {
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookies[next++])) {
                std::free(error); // BadAccess: another program holds it
                ok = false;
            } else {
                made.push_back({keys[i].keycode, static_cast<uint16_t>(keys[i].modifiers | lock)});
            }
        }
        if (!ok) {
            // A key grabbed in only some lock states is released entirely and reported as not
            // grabbed.
            ungrab(made);
            continue;
        }
        into.insert(into.end(), made.begin(), made.end());
        grabbed[i] = true;
    }
    return grabbed;
}

void GlobalKeys::ungrab(std::vector<Grab>& grabs)
{
    for (const Grab& g : grabs)
        xcb_ungrab_key(m_connection, g.keycode, m_root, g.modifiers);
    grabs.clear();
    // Flushed so the ungrabs reach the server now, even when no other request follows.
    xcb_flush(m_connection);
}

int32_t GlobalKeys::applyHotkeys(bool enable)
{
    // Earlier grabs are released and held-key state is forgotten first, so every call starts from
    // nothing.
    if (m_hotkeysRegistered) {
        if (m_connection)
            ungrab(m_hotkeyGrabs);
        m_hotkeysRegistered = false;
        for (HotkeyCode& h : m_hotkeyCodes)
            h.grabbed = false;
        m_down.clear();
    }
    if (!enable)
        return 0;
    m_hotkeysRegistered = true;
    // Without X11 the hotkeys count as registered, but all of them count as failed.
    if (!m_connection)
        return static_cast<int32_t>(kHotkeyTable.size());
    std::vector<Grab> keys;
    for (const HotkeyCode& h : m_hotkeyCodes)
        keys.push_back({h.keycode, kCtrlAlt});
    const std::vector<bool> grabbed = grab(keys, m_hotkeyGrabs);
    // Counts the hotkeys that could not be grabbed; for example, it is 1 when another program
    // already holds one of them.
    int32_t failed = 0;
    for (size_t i = 0; i < m_hotkeyCodes.size(); ++i) {
        m_hotkeyCodes[i].grabbed = grabbed[i];
        failed += grabbed[i] ? 0 : 1;
    }
    return failed;
}

void GlobalKeys::setMediaKeysGrabbed(bool grabbed)
{
    if (!m_connection)
        return;
    ungrab(m_mediaGrabs);
    if (!grabbed)
        return;
    std::vector<Grab> keys;
    for (const MediaCode& m : m_mediaCodes)
        keys.push_back({m.keycode, 0});
    grab(keys, m_mediaGrabs); // a key held elsewhere is simply left to its owner
}

bool GlobalKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client; masking it treats such
    // events like real ones.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The grabs report to the window of ours that the key would go to (the pointer over the
    // player's window, say), and to the root window otherwise.
    if (key->root != m_root)
        return false;
    const bool press = type == XCB_KEY_PRESS;
    // Lock bits are dropped and only the eight modifier bits are kept, so CapsLock or NumLock
    // never prevents a match.
    const uint16_t mods = static_cast<uint16_t>(key->state & ~(XCB_MOD_MASK_LOCK | m_numLock) & 0xff);

    if (m_hotkeysRegistered) {
        for (const HotkeyCode& h : m_hotkeyCodes) {
            if (h.keycode != key->detail || !h.grabbed)
                continue;
            // A release counts only when its press was recorded; otherwise it falls through to the
            // media keys.
            if (press) {
                // Key events for our own windows pass through here too, so without Ctrl+Alt the
                // key is left to Qt; extra modifiers are allowed.
                if ((mods & kCtrlAlt) != kCtrlAlt)
                    break;
                m_down.insert(h.id);
                // The press is always consumed, but the signal goes out only when m_repeat.press
                // returns true.
                if (m_repeat.press(h.id, key->time))
                    Q_EMIT hotkey(h.id);
                return true;
            }
            // The key ends its press whatever is still held: Ctrl+Alt may go first.
            if (!m_down.contains(h.id))
                break;
            m_down.remove(h.id);
            m_repeat.release(h.id, key->time);
            return true;
        }
    }
    // Media keys are consumed on both press and release, but only a press emits.
    if (!m_mediaGrabs.empty()) {
        for (const MediaCode& m : m_mediaCodes) {
            if (m.keycode != key->detail)
                continue;
            if (press)
                Q_EMIT mediaKey(m.key);
            return true;
        }
    }
    // Returning false lets Qt deliver the event as usual.
    return false;
}
