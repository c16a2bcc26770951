#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "host/core/visualizer/CaptureSource.h"
#include "host/core/visualizer/ComputeBands.h"

namespace tavix::host {

// The visualizer's capture: a thread that listens to the default output through a
// `CaptureSource`, mixes it to mono, keeps the last 2048 samples and, after a tick that brought
// data, turns them into the 32 band levels when they were read since the last analysis. Its tick
// follows the rate the levels are read at (between 16 and 66 ms; 20 ms until reads have shown
// it), and the stream is asked to deliver at that period: a view that reads 15 times a second
// costs 15 wake-ups and analyses, not 50. Only the levels (under a lock), the running flag and
// the reading pace (atomics) are shared with the caller's thread.
//
// A session ends when its stream breaks, when 100 ticks in a row bring nothing (5 such ticks
// already zero the levels), or on a format other than 32-bit float; after a pause of up to
// 500 ms the next session opens whatever the default output is then.
class LoopbackAnalyzer {
public:
    static constexpr std::chrono::milliseconds kTick{20}; // until reads show their own pace
    static constexpr std::chrono::milliseconds kShortestTick{16};
    static constexpr std::chrono::milliseconds kLongestTick{66};
    static constexpr int kPauseSteps = 25; // x kTick between sessions
    static constexpr int kSilentTicksToZero = 5;
    static constexpr int kSilentTicksToEnd = 100;

    explicit LoopbackAnalyzer(std::unique_ptr<CaptureSource> source);
    ~LoopbackAnalyzer();
    LoopbackAnalyzer(const LoopbackAnalyzer&) = delete;
    LoopbackAnalyzer& operator=(const LoopbackAnalyzer&) = delete;

    // Starts the capture thread unless it runs already.
    void start();
    // Ends the capture thread (waiting at most about one tick plus the current capture call)
    // and zeroes the levels. Never called from the capture thread.
    void stop();
    // A copy of the current levels; also tells the capture that they are read, and how often.
    BandLevels bands() const;
    // The tick the capture runs at now.
    std::chrono::milliseconds tick() const { return std::chrono::milliseconds(m_tickMs.load()); }
    bool isRunning() const { return m_running.load(); }

private:
    void captureThread();
    void captureSession(CaptureStream& stream, const CaptureFormat& format);
    void publish(const BandLevels& levels);
    void noteRead() const;

    std::unique_ptr<CaptureSource> m_source;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_mutex;
    BandLevels m_bands{};
    // Set by a read, taken by the next analysis: levels nobody reads are not computed.
    mutable std::atomic<bool> m_read{true};
    mutable std::atomic<int64_t> m_lastReadUs{0};
    mutable std::atomic<int32_t> m_tickMs{static_cast<int32_t>(kTick.count())};
};

} // namespace tavix::host
