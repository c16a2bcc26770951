#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/TrayLabels.h"

namespace tavix::host {

// Command ids of the tray menu and of the taskbar's thumbnail buttons.
inline constexpr int32_t kTrayShow = 2001;
inline constexpr int32_t kTrayPrevious = 2002;
inline constexpr int32_t kTrayPlayPause = 2003;
inline constexpr int32_t kTrayNext = 2004;
inline constexpr int32_t kTrayQuit = 2005;
inline constexpr int32_t kThumbPrevious = 1001;
inline constexpr int32_t kThumbPlayPause = 1002;
inline constexpr int32_t kThumbNext = 1003;

// One entry of the tray menu; a separator has id 0.
struct TrayMenuItem {
    int32_t id = 0;
    std::u16string label;
    bool enabled = true;
    bool isDefault = false;

    bool isSeparator() const { return id == 0; }
};

// The menu in its order: show (the default item), a separator, previous, pause while playing or
// else play, next (these three only with a track), a separator, quit.
std::vector<TrayMenuItem> trayMenuItems(const TrayLabels& labels, bool playing, bool hasTrack);

enum class TrayCommand { None, Show, Quit, Media };

struct TrayCommandEffect {
    TrayCommand command = TrayCommand::None;
    const char* mediaAction = nullptr; // for Media: "prev", "toggle" or "next"
};

// The effect of a menu or thumbnail command id.
TrayCommandEffect trayCommandFor(int32_t id);

} // namespace tavix::host
