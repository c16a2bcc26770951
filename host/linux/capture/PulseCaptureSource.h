#pragma once

#include "host/core/visualizer/CaptureSource.h"

// The visualizer's capture on Linux: the monitor of PulseAudio's default sink (what the
// computer plays, never the microphone), as 32-bit floats at the sink's rate and channels.
// Everything runs on the capture thread through libpulse's asynchronous API with a main loop
// of the stream's own, stepped without blocking, so stopping never waits on the server. A
// session ends when the default sink changes: the old monitor would go on sending silence.
class PulseCaptureSource : public tavix::host::CaptureSource {
public:
    std::unique_ptr<tavix::host::CaptureStream> open(const std::atomic<bool>& running) override;
};
