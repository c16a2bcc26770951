#pragma once

// The options every mpv player of ours starts with, before its demuxer buffer
// ("demuxer-max-bytes") and its output ("ao"). Plain C++: the Windows benchmark's bare libmpv
// program starts mpv with the same list, so the two cost the same to the engine.
// The demuxer buffer: 4 MiB on a 256 MB memory budget, 8 MiB on every other.
inline constexpr long long mpvSmallBufferBytes = 4 * 1024 * 1024;
inline constexpr long long mpvLargeBufferBytes = 8 * 1024 * 1024;

struct MpvOption {
    const char* name;
    const char* value;
};

inline constexpr MpvOption mpvOptions[] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-terminal", "no"},
    {"terminal", "no"},
    {"resume-playback", "no"},
    {"vid", "no"},
    {"audio-display", "no"},
    {"sub-auto", "no"},
    {"idle", "yes"},
    {"keep-open", "yes"},
    {"keep-open-pause", "no"},
    {"gapless-audio", "yes"},
    // The next entry is opened while the current one plays out, so a slow open or a busy
    // machine does not leave a gap between songs.
    {"prefetch-playlist", "yes"},
    {"pause", "yes"},
    // A stream is played as itself: playlists and references inside it are not followed.
    {"access-references", "no"},
    {"load-unsafe-playlists", "no"},
};
