/*
 * Builds the tray menu from the labels and the playback state, and maps menu and thumbnail command
 * ids to their effects. A tray id and a thumbnail id for the same media action give the same
 * effect.
 */
#include "host/core/desktop/TrayMenu.h"

namespace tavix::host {

std::vector<TrayMenuItem> trayMenuItems(const TrayLabels& labels, bool playing, bool hasTrack)
{
    // Each item is {id, label, enabled, isDefault}. The empty braces give id 0, which marks a
    // separator. Show is the only default item.
    return {
        {kTrayShow, labels.show, true, true},
        {},
        {kTrayPrevious, labels.prev, hasTrack, false},
        {kTrayPlayPause, playing ? labels.pause : labels.play, hasTrack, false},
        {kTrayNext, labels.next, hasTrack, false},
        {},
        {kTrayQuit, labels.quit, true, false},
    };
}

TrayCommandEffect trayCommandFor(int32_t id)
{
    switch (id) {
    case kTrayShow: return {TrayCommand::Show};
    case kTrayQuit: return {TrayCommand::Quit};
    case kTrayPrevious:
    case kThumbPrevious: return {TrayCommand::Media, "prev"};
    case kTrayPlayPause:
    case kThumbPlayPause: return {TrayCommand::Media, "toggle"};
    case kTrayNext:
    case kThumbNext: return {TrayCommand::Media, "next"};
    // An unknown id gives None, which makes `runTrayCommand` return false.
    default: return {};
    }
}

} // namespace tavix::host
