#pragma once

#include <array>
#include <cstdint>

namespace tavix::host {

// The five global hotkeys, all with Ctrl+Alt. Keys are named here; each host maps them to its
// platform's key codes.
enum class HotkeyKey { Space, Right, Left, Up, Down };

struct HotkeyEntry {
    int32_t id;
    HotkeyKey key;
    bool repeatAllowed;
    const char* action;
};

inline constexpr std::array<HotkeyEntry, 5> kHotkeyTable{{
    {1, HotkeyKey::Space, false, "toggle"},
    {2, HotkeyKey::Right, false, "next"},
    {3, HotkeyKey::Left, false, "prev"},
    {4, HotkeyKey::Up, true, "volumeUp"},
    {5, HotkeyKey::Down, true, "volumeDown"},
}};

// The action of a hotkey id, or null for an unknown id.
inline const char* hotkeyAction(int32_t id)
{
    for (const HotkeyEntry& entry : kHotkeyTable) {
        if (entry.id == id)
            return entry.action;
    }
    return nullptr;
}

} // namespace tavix::host
