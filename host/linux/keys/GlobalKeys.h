#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>
#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

#include "host/core/HotkeyTable.h"
#include "host/core/desktop/HotkeyRepeatRule.h"
#include "host/core/desktop/MediaKeys.h"

// The five Ctrl+Alt hotkeys and the keyboard's media keys as passive key grabs on the X root
// window, read in a native event filter (on the root or on a window of ours, wherever the
// grab reports them). Each key is grabbed with and without CapsLock and
// NumLock (with NumLock on a plain grab never fires); a grab that another program holds fails
// (BadAccess). Without X11 (a Wayland session) nothing can be grabbed.
class GlobalKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    GlobalKeys();
    ~GlobalKeys() override;

    bool hasX11() const { return m_connection != nullptr; }

    // Ungrabs the hotkeys and, when `enable`, grabs them again: the number that failed
    // (all five without X11).
    int32_t applyHotkeys(bool enable);
    // A grab takes the key from every other program: media keys are held only while wanted.
    void setMediaKeysGrabbed(bool grabbed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // A hotkey id (1 to 5); repeats of the keys without repeat are already dropped.
    void hotkey(int32_t id);
    void mediaKey(tavix::host::MediaKey key);

private:
    struct Grab {
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
    };
    // The modifier that NumLock's key `code` sets, from the answer to `modifiers`.
    uint16_t numLockMask(xcb_get_modifier_mapping_cookie_t modifiers, uint8_t code) const;
    // Grabs each key with every lock variant; a key with a failed variant keeps none. Whether
    // each key is held, in order (a key without a keycode is not).
    std::vector<bool> grab(const std::vector<Grab>& keys, std::vector<Grab>& into);
    void ungrab(std::vector<Grab>& grabs);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint16_t m_numLock = 0;
    std::vector<Grab> m_hotkeyGrabs;
    std::vector<Grab> m_mediaGrabs;
    bool m_hotkeysRegistered = false;
    struct HotkeyCode {
        int32_t id;
        uint8_t keycode;
        bool grabbed = false;
    };
    std::vector<HotkeyCode> m_hotkeyCodes;
    struct MediaCode {
        tavix::host::MediaKey key;
        uint8_t keycode;
    };
    std::vector<MediaCode> m_mediaCodes;
    tavix::host::HotkeyRepeatRule m_repeat;
    QSet<int32_t> m_down; // hotkeys pressed and not yet released
};
