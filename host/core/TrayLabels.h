#pragma once

#include <string>

#include "channel/WindowContract.h"

namespace tavix::host {

// The six labels of the tray menu and the taskbar buttons (UTF-16, as the platform wants them).
struct TrayLabels {
    std::u16string show = u"Show Tavix Music";
    std::u16string prev = u"Previous";
    std::u16string play = u"Play";
    std::u16string pause = u"Pause";
    std::u16string next = u"Next";
    std::u16string quit = u"Quit";

    // Each label that "setCloseToTray" carries replaces the current one.
    void apply(const window::SetCloseToTray& labels);
};

inline constexpr size_t kTrayTipMaxUnits = 127;
inline constexpr size_t kThumbTooltipMaxUnits = 259;

// "Tavix Music", plus a line break and the title while a track is loaded, cut to 127 UTF-16
// units at a character boundary.
std::u16string trayTipText(bool hasTrack, const std::u16string& title);

// A thumbnail button's tooltip, cut to 259 UTF-16 units at a character boundary.
std::u16string thumbTooltipText(const std::u16string& label);

} // namespace tavix::host
