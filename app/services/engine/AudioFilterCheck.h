#pragma once

#include <QString>
#include <optional>

class QLibrary;

// Whether the engine's FFmpeg can build an "af" chain, asked of the very libavfilter libmpv
// uses, before mpv sees the chain: mpv for Windows ends the process when a chain it is given
// fails to build as a song starts, so a chain that cannot be built never reaches it.
class AudioFilterCheck {
public:
    // Why the chain cannot be built, or none when it can (or when libavfilter cannot be asked).
    static std::optional<QString> refusal(const QString& chain);

private:
    // Loads the platform's libavfilter of the major version libmpv was built with.
    static bool open(QLibrary& library);
};
