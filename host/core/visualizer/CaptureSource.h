#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace tavix::host {

// The mix format of a capture stream.
struct CaptureFormat {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    bool float32 = false; // interleaved 32-bit floats; anything else produces no levels
};

// One packet of captured frames. A silent packet (or one without data, a hole in the stream)
// counts as that many frames of silence.
struct CapturePacket {
    const float* frames = nullptr; // frameCount x channels values, interleaved; may be null when silent
    size_t frameCount = 0;
    bool silent = false;
};

// One open capture of the system's sound output, read by the capture thread only.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    virtual CaptureFormat format() const = 0;
    // Hands every packet that arrived since the last call to `sink`, in order, without blocking.
    // False when the stream broke or no longer follows the default output: the session ends.
    virtual bool drain(const std::function<void(const CapturePacket&)>& sink) = 0;
    // The capture now drains once per `period`: a stream that delivers in pieces of its own
    // size can deliver that often and no more often.
    virtual void setPeriod(std::chrono::milliseconds period) { (void)period; }
};

// The platform's capture of the default output device. Every call comes from the capture thread.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Once when the capture thread starts and once before it ends (per-thread set-up such as COM).
    virtual void threadStarted() {}
    virtual void threadEnding() {}
    // Opens a stream on the current default output; null when there is none or it cannot be
    // captured. It should give up soon once `running` turns false.
    virtual std::unique_ptr<CaptureStream> open(const std::atomic<bool>& running) = 0;
    // One wait of the capture loop (a tick, or a step of the pause between sessions).
    virtual void sleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
};

} // namespace tavix::host
