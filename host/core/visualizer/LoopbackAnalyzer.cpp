/*
 * Runs the capture on its own thread and hands results to readers through m_bands under m_mutex.
 * start launches captureThread, which repeatedly opens a stream from the source, runs
 * captureSession on it and then pauses. captureSession mixes each drained packet to mono in a ring
 * buffer and analyses it only after bands() has flagged a read. Through noteRead, the gap between
 * reads sets the tick that the session sleeps for and passes to the stream. stop clears the
 * running flag, joins, then publishes zeros.
 */
#include "host/core/visualizer/LoopbackAnalyzer.h"

#include <algorithm>

namespace tavix::host {

LoopbackAnalyzer::LoopbackAnalyzer(std::unique_ptr<CaptureSource> source) : m_source(std::move(source))
{}

LoopbackAnalyzer::~LoopbackAnalyzer()
{
    stop();
}

void LoopbackAnalyzer::start()
{
    // exchange returns the previous value, so a second start while running does nothing.
    if (m_running.exchange(true))
        return;
    // A std::thread must not be assigned over while joinable.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this] { captureThread(); });
}

void LoopbackAnalyzer::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
    // Published after the join, so the capture thread cannot overwrite the zeros.
    publish(BandLevels{});
}

BandLevels LoopbackAnalyzer::bands() const
{
    noteRead();
    std::lock_guard lock(m_mutex);
    return m_bands;
}

// The tick follows the gaps between reads, smoothed; a gap far beyond the longest tick (a pause
// of the reader, a skipped poll) says nothing of the pace.
void LoopbackAnalyzer::noteRead() const
{
    m_read.store(true);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Stores this read's time and returns the previous one in a single step.
    const int64_t last = m_lastReadUs.exchange(now);
    const int64_t gapMs = (now - last) / 1000;
    // The first read has no gap to measure; a gap above 132 ms is ignored.
    if (last == 0 || gapMs > 2 * kLongestTick.count())
        return;
    // Weights the old tick 3 to 1 against the gap, rounded; example: tick 20 and gap 66 give (60 +
    // 66 + 2) / 4 = 32.
    const int64_t smoothed = (3 * int64_t(m_tickMs.load()) + gapMs + 2) / 4;
    m_tickMs.store(static_cast<int32_t>(std::clamp<int64_t>(smoothed, kShortestTick.count(), kLongestTick.count())));
}

void LoopbackAnalyzer::publish(const BandLevels& levels)
{
    std::lock_guard lock(m_mutex);
    m_bands = levels;
}

void LoopbackAnalyzer::captureThread()
{
    m_source->threadStarted();
    while (m_running.load()) {
        if (std::unique_ptr<CaptureStream> stream = m_source->open(m_running)) {
            const CaptureFormat format = stream->format();
            // A format that cannot be analysed skips the session and goes straight to the pause.
            if (format.float32 && format.channels > 0 && format.sampleRate > 0)
                captureSession(*stream, format);
        }
        // With kTick at 20 ms this is at most 500 ms, checked each step so stop is not held for
        // the whole pause.
        for (int step = 0; step < kPauseSteps && m_running.load(); ++step)
            m_source->sleepFor(kTick);
    }
    m_source->threadEnding();
}

void LoopbackAnalyzer::captureSession(CaptureStream& stream, const CaptureFormat& format)
{
    // write always points at the oldest sample, so analyse copies from there to put the samples
    // oldest first.
    AnalysisFrame ring{};
    AnalysisFrame scratch{};
    BandLevels levels{};
    size_t write = 0;
    int silentTicks = 0;
    const size_t channels = static_cast<size_t>(format.channels);

    bool fresh = false; // data since the last analysis
    const auto analyse = [&] {
        fresh = false;
        for (size_t i = 0; i < kAnalysisSize; ++i)
            scratch[i] = ring[(write + i) % kAnalysisSize];
        computeBands(scratch, format.sampleRate, levels);
        publish(levels);
    };
    std::chrono::milliseconds period{0};
    while (m_running.load()) {
        const std::chrono::milliseconds wanted = tick();
        // period starts at 0, so the first pass always sets the stream's period.
        if (wanted != period) {
            period = wanted;
            stream.setPeriod(period);
        }
        m_source->sleepFor(period);
        bool data = false;
        const bool alive = stream.drain([&](const CapturePacket& packet) {
            for (size_t f = 0; f < packet.frameCount; ++f) {
                float sample = 0.0f;
                // Silent packets and holes still advance the ring with zeros, so they count as
                // elapsed time.
                if (!packet.silent && packet.frames) {
                    const float* frame = packet.frames + f * channels;
                    float sum = 0.0f;
                    for (size_t c = 0; c < channels; ++c)
                        sum += frame[c];
                    sample = sum / static_cast<float>(channels);
                }
                ring[write] = sample;
                write = (write + 1) % kAnalysisSize;
            }
            data = data || packet.frameCount > 0;
        });
        if (!alive)
            return;

        if (data) {
            fresh = true;
            silentTicks = 0;
            // Taking the flag allows one analysis per read; without a read, fresh stays set for a
            // later tick.
            if (m_read.exchange(false))
                analyse();
            continue;
        }
        // The last data came before anyone read: its levels are still owed.
        if (fresh && m_read.exchange(false))
            analyse();
        ++silentTicks;
        // Compared with ==, so the zeroing happens once, at the fifth silent tick; clearing the
        // ring also makes a later analysis start from silence.
        if (silentTicks == kSilentTicksToZero) {
            ring.fill(0.0f);
            publish(BandLevels{});
        }
        // Returning hands control back to captureThread, which pauses and then reopens on the
        // current default output.
        if (silentTicks >= kSilentTicksToEnd)
            return;
    }
}

} // namespace tavix::host
