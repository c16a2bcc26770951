#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "host/win32/media/WinRtAbi.h"
#include "host/win32/media/WinRtRuntime.h"

namespace tavix::win32 {

// The system media transport controls of the host window: what plays (title, artist, album,
// cover, status, timeline) and the buttons, which come back as `message` posts. Every error of
// the system's interfaces ends the current operation silently.
class MediaSession {
public:
    // The cover's asynchronous open blocks the UI thread at most this long.
    static constexpr DWORD kThumbnailWaitMs = 500;

    explicit MediaSession(winrt::WinRtRuntime& runtime) : m_runtime(runtime) {}
    ~MediaSession() { release(); }
    MediaSession(const MediaSession&) = delete;
    MediaSession& operator=(const MediaSession&) = delete;

    // False when the controls cannot be had; nothing is kept then.
    bool init(HWND window, UINT message);
    void update(const std::u16string& title, const std::u16string& artist, const std::u16string& album, bool playing,
        int64_t positionMs, int64_t durationMs, const std::u16string& thumbnail);
    void clear();
    // Unregisters the handler, disables the controls and lets them go.
    void release();

    bool initialised() const { return m_controls != nullptr; }

private:
    bool setTexts(winrt::ISystemMediaTransportControlsDisplayUpdater& updater, const std::u16string& title,
        const std::u16string& artist, const std::u16string& album);
    void setThumbnail(winrt::ISystemMediaTransportControlsDisplayUpdater& updater, const std::u16string& path);
    winrt::IRandomAccessStreamReference* openThumbnail(const std::u16string& path);
    winrt::IStorageFile* openFile(const std::u16string& path);
    void setTimeline(int64_t positionMs, int64_t durationMs);

    winrt::WinRtRuntime& m_runtime;
    winrt::ISystemMediaTransportControls* m_controls = nullptr;
    winrt::EventToken m_token{};
    std::u16string m_lastThumbnail;
};

} // namespace tavix::win32
