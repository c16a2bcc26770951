/*
 * Tracks per-hotkey held state in an array that runs parallel to `kHotkeyTable`, so a hotkey's id
 * is found by its index in the table. `release` records when a key went up. `press` treats a press
 * as a repeat when the key is still down, or when it follows a release with the same timestamp.
 */
#include "host/core/desktop/HotkeyRepeatRule.h"

namespace tavix::host {

HotkeyRepeatRule::KeyState* HotkeyRepeatRule::stateOf(int32_t id)
{
    for (std::size_t i = 0; i < kHotkeyTable.size(); ++i) {
        if (kHotkeyTable[i].id == id)
            return &m_keys[i];
    }
    return nullptr;
}

bool HotkeyRepeatRule::press(int32_t id, uint32_t timestamp)
{
    KeyState* state = stateOf(id);
    if (!state)
        return false;
    // A release at time 500 followed by a press at 500 is a repeat; a press at 520 is a new press.
    const bool repeat = state->down || (state->released && state->releaseTime == timestamp);
    state->down = true;
    state->released = false;
    if (!repeat)
        return true;
    // A repeat acts only when the table entry for this id allows repeat.
    for (const HotkeyEntry& entry : kHotkeyTable) {
        if (entry.id == id)
            return entry.repeatAllowed;
    }
    return false;
}

void HotkeyRepeatRule::release(int32_t id, uint32_t timestamp)
{
    if (KeyState* state = stateOf(id)) {
        state->down = false;
        state->released = true;
        state->releaseTime = timestamp;
    }
}

} // namespace tavix::host
