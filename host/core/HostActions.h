#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavix::host {

// The arguments of the feature methods, already read by the channel's rules.
struct CloseToTrayArgs {
    std::optional<bool> enabled;                                    // absent: unchanged
    std::optional<std::string> show, prev, play, pause, next, quit; // absent: label unchanged
};

struct PlaybackArgs {
    bool hasMap = false; // without a map only the refresh runs
    bool playing = false;
    std::string title;
};

struct MediaInfoArgs {
    bool clear = true; // no map or an empty title: clear the media controls
    std::string title, artist, album, thumbnail;
    bool playing = false;
    int64_t positionMs = 0;
    int64_t durationMs = 0;
};

struct DiscordArgs {
    bool hasMap = false; // without a map the presence is ended
    std::string clientId, title, artist;
    int64_t startMs = 0;
    int64_t endMs = 0;
};

// What a host does for the window channel's methods. The window commands every host has; a
// host that lacks a feature keeps the default, which answers "not implemented" (false or
// nothing).
class HostActions {
public:
    using Done = std::function<void()>;

    virtual ~HostActions() = default;

    virtual void minimize() = 0;
    virtual void toggleMaximize() = 0;
    virtual void requestClose() = 0;
    virtual void quit() = 0;
    virtual bool isMaximized() = 0;
    virtual bool inMiniMode() = 0;
    // `done` runs once, when the system's move or resize has ended (or at once when none began).
    virtual void startDrag(Done done) = 0;
    // Only called for an edge 10..17, outside mini mode and while not maximised.
    virtual void startResize(int32_t edge, Done done) = 0;
    // Physical pixels added to the outer width and height; the position stays.
    virtual void resizeBy(int32_t dx, int32_t dy) = 0;
    virtual void setMiniMode(bool enabled) = 0;

    virtual bool setCloseToTray(const CloseToTrayArgs&) { return false; }
    virtual bool setPlayback(const PlaybackArgs&) { return false; }
    virtual bool setMediaKeys(bool) { return false; }
    // The number of hotkeys that could not be registered.
    virtual std::optional<int32_t> setGlobalHotkeys(bool) { return std::nullopt; }
    virtual bool setPerformanceLimits(int32_t /*ramMb*/, int32_t /*cpuPercent*/) { return false; }
    virtual bool trimMemory() { return false; }
    virtual bool visualizerStart() { return false; }
    virtual bool visualizerStop() { return false; }
    virtual std::optional<std::vector<double>> visualizerBands() { return std::nullopt; }
    virtual bool mediaInfo(const MediaInfoArgs&) { return false; }
    virtual bool discord(const DiscordArgs&) { return false; }
};

} // namespace tavix::host
