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
    if (m_running.exchange(true))
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this] { captureThread(); });
}

void LoopbackAnalyzer::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
    publish(BandLevels{});
}

BandLevels LoopbackAnalyzer::bands() const
{
    std::lock_guard lock(m_mutex);
    return m_bands;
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
            if (format.float32 && format.channels > 0 && format.sampleRate > 0)
                captureSession(*stream, format);
        }
        for (int step = 0; step < kPauseSteps && m_running.load(); ++step)
            m_source->sleepFor(kTick);
    }
    m_source->threadEnding();
}

void LoopbackAnalyzer::captureSession(CaptureStream& stream, const CaptureFormat& format)
{
    AnalysisFrame ring{};
    AnalysisFrame scratch{};
    BandLevels levels{};
    size_t write = 0;
    int silentTicks = 0;
    const size_t channels = static_cast<size_t>(format.channels);

    while (m_running.load()) {
        m_source->sleepFor(kTick);
        bool data = false;
        const bool alive = stream.drain([&](const CapturePacket& packet) {
            for (size_t f = 0; f < packet.frameCount; ++f) {
                float sample = 0.0f;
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
            for (size_t i = 0; i < kAnalysisSize; ++i)
                scratch[i] = ring[(write + i) % kAnalysisSize];
            computeBands(scratch, format.sampleRate, levels);
            publish(levels);
            silentTicks = 0;
            continue;
        }
        ++silentTicks;
        if (silentTicks == kSilentTicksToZero) {
            ring.fill(0.0f);
            publish(BandLevels{});
        }
        if (silentTicks >= kSilentTicksToEnd)
            return;
    }
}

} // namespace tavix::host
