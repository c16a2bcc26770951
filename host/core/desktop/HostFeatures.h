#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channel/WindowContract.h"
#include "host/core/MethodTable.h"
#include "host/core/TrayLabels.h"
#include "host/core/desktop/MediaKeys.h"
#include "host/core/desktop/TrayMenu.h"
#include "host/core/visualizer/ComputeBands.h"

namespace tavix::host {

// The desktop features every host has (the tray and close to tray, hotkeys and media keys, the
// media controls, the Discord presence, the visualizer's capture and the process limits) with
// the rules the hosts share. A host's features class derives from it and does the system's part.
class HostFeatures {
public:
    virtual ~HostFeatures() = default;

    // Enters the feature methods of the window channel into `table`.
    void answerOn(MethodTable& table);

    // Whether closing the window hides it into the tray: close to tray is on and the program is
    // not ending.
    bool closeHidesWindow(bool quitting) const { return m_closeToTray && !quitting; }
    // The close that close to tray turns into a hide.
    void hideToTray();
    // The window back from the tray, the taskbar or a second start; the icon stays only while
    // close to tray is on.
    void showFromTray();
    // A tray menu or thumbnail command; false for an id that is none of them.
    bool runTrayCommand(int32_t id);
    // A global hotkey by its id in the hotkey table.
    void hotkeyPressed(int32_t id);
    // A media key the host caught itself: passed on only while the switch is on and a track is
    // loaded. Times are milliseconds of a steady clock.
    void mediaKeyPressed(MediaKey key, int64_t nowMs);
    // A button of the system media controls: passed on whatever the switch says, unless the key
    // grab has just delivered the same press.
    void mediaButtonPressed(const char* action, int64_t nowMs);
    // Stops every feature in order; runs once, before the app finishes.
    void teardown();

protected:
    bool tornDown() const { return m_tornDown; }
    bool closesToTray() const { return m_closeToTray; }
    bool mediaKeysEnabled() const { return m_mediaKeysEnabled; }
    bool playing() const { return m_playing; }
    bool hasTrack() const { return m_hasTrack; }
    const std::u16string& title() const { return m_title; }
    const TrayLabels& labels() const { return m_labels; }
    std::u16string trayTip() const { return trayTipText(m_hasTrack, m_title); }
    std::vector<TrayMenuItem> trayMenu() const { return trayMenuItems(m_labels, m_playing, m_hasTrack); }

    // --- the system's part
    virtual bool windowVisible() const = 0;
    // Out of sight once the tray icon is there.
    virtual void hideWindow() = 0;
    // Shown, raised and active again, and the app told so.
    virtual void bringBack() = 0;
    virtual void quitProgram() = 0;
    // Only ever called with an action word.
    virtual void sendMedia(const char* action) = 0;
    virtual void addTrayIcon() = 0;
    virtual void removeTrayIcon() = 0;
    // The labels, the playing state or the title changed.
    virtual void refreshTray() = 0;
    virtual void switchMediaKeys(bool enabled) = 0;
    // The number of combinations another program holds.
    virtual int32_t applyHotkeys(bool enabled) = 0;
    virtual void applyLimits(int32_t ramMb, int32_t cpuPercent) = 0;
    virtual void trimMemory() = 0;
    virtual void startVisualizer() = 0;
    virtual void stopVisualizer() = 0;
    virtual BandLevels visualizerBands() const = 0;
    virtual void showMediaInfo(const window::MediaInfo& call) = 0;
    virtual void setPresence(const window::Discord& call) = 0;
    virtual void endPresence() = 0;
    // Ends the features of the system's, descendants first.
    virtual void stopFeatures() = 0;

private:
    void notifyMedia(const char* action);
    void setCloseToTray(const window::SetCloseToTray& call);
    void setPlayback(const std::optional<window::SetPlayback>& call);
    void setMediaKeys(bool enabled);
    void discord(const std::optional<window::Discord>& call);

    TrayLabels m_labels;
    bool m_closeToTray = false;
    bool m_playing = false;
    bool m_hasTrack = false;
    std::u16string m_title;
    bool m_mediaKeysEnabled = true;
    MediaKeyGate m_gate;
    bool m_tornDown = false;
};

} // namespace tavix::host
