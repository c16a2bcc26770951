#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/core/HotkeyTable.h"

namespace tavix::host {

// Key repeat of the global hotkeys where the platform reports a held key as more presses: on
// X11 a held key arrives as release + press pairs carrying one timestamp (or, with detectable
// repeat, as presses without a release). Such a press is a repeat; the hotkeys without repeat
// (ids 1 to 3) drop it, the volume keys act on it.
class HotkeyRepeatRule {
public:
    // True when the press of hotkey `id` should act; an unknown id never does.
    bool press(int32_t id, uint32_t timestamp);
    void release(int32_t id, uint32_t timestamp);

private:
    struct KeyState {
        bool down = false;
        bool released = false;
        uint32_t releaseTime = 0;
    };
    KeyState* stateOf(int32_t id);

    std::array<KeyState, kHotkeyTable.size()> m_keys{};
};

} // namespace tavix::host
