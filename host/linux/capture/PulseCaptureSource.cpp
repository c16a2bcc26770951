/*
 * Captures what the default sink plays by recording from its monitor source through libpulse, on a
 * main loop owned by each stream. open() connects a context, asks for the default sink's name,
 * then for that sink's monitor and sample spec, subscribes to server changes and connects a 32-bit
 * float record stream; each wait goes through stepUntil under one 3 s deadline. drain() then pumps
 * the loop without blocking and hands every queued fragment to the caller's sink. It returns false
 * once the default sink has changed or the context or stream has left the ready state.
 */
#include "capture/PulseCaptureSource.h"

#include "capture/PulseLibrary.h"

#include <chrono>
#include <cstring>
#include <pulse/pulseaudio.h>
#include <string>
#include <vector>

using namespace tavix::host;

namespace {

constexpr std::chrono::milliseconds kOpenLimit{3000};
// The default fragment would deliver 2 s at a time; later the capture's tick sets it.
constexpr pa_usec_t kFragmentUs = 20000;
constexpr int kStepUs = 20000;

// Only called by a stream, which exists only once the library is loaded.
const PulseLibrary& pa()
{
    // Dereferenced without a check: PulseCaptureSource::open builds a stream only after get() has
    // returned non-null.
    return *PulseLibrary::get();
}

class PulseStream : public CaptureStream {
public:
    ~PulseStream() override
    {
        // Callbacks are detached before disconnecting so none can fire into this object while it
        // is torn down; the stream goes before the context it belongs to, and the loop goes last.
        if (m_stream) {
            pa().stream_set_state_callback(m_stream, nullptr, nullptr);
            pa().stream_disconnect(m_stream);
            pa().stream_unref(m_stream);
        }
        if (m_context) {
            pa().context_set_state_callback(m_context, nullptr, nullptr);
            pa().context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa().context_disconnect(m_context);
            pa().context_unref(m_context);
        }
        if (m_loop)
            pa().mainloop_free(m_loop);
    }

    bool open(const std::atomic<bool>& running)
    {
        m_loop = pa().mainloop_new();
        if (!m_loop)
            return false;
        m_context = pa().context_new(pa().mainloop_get_api(m_loop), "Tavix Music");
        if (!m_context || pa().context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kOpenLimit;
        // Waits until the context is ready or has failed; a failure, a stop or the deadline all
        // return false, and the destructor frees whatever was made.
        if (!stepUntil(running, deadline, [this] { return settled(pa().context_get_state(m_context)); })
            || pa().context_get_state(m_context) != PA_CONTEXT_READY)
            return false;

        // The default sink and its monitor.
        m_answered = false;
        // The operation is released at once; the reply still arrives through the loop, and
        // m_answered tells stepUntil that it came.
        pa().operation_unref(pa().context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* self) {
                auto* s = static_cast<PulseStream*>(self);
                if (info && info->default_sink_name)
                    s->m_sinkName = info->default_sink_name;
                s->m_answered = true;
            },
            this));
        if (!stepUntil(running, deadline, [this] { return m_answered; }) || m_sinkName.empty())
            return false;
        m_answered = false;
        pa().operation_unref(pa().context_get_sink_info_by_name(
            m_context, m_sinkName.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* self) {
                auto* s = static_cast<PulseStream*>(self);
                if (info && info->monitor_source_name) {
                    s->m_monitor = info->monitor_source_name;
                    s->m_format.channels = info->sample_spec.channels;
                    s->m_format.sampleRate = static_cast<int32_t>(info->sample_spec.rate);
                }
                // The server calls this once per matching sink and once more with eol set; either
                // marks the answer, so a missing sink also ends the wait, leaving m_monitor empty.
                if (eol != 0 || info)
                    s->m_answered = true;
            },
            this));
        if (!stepUntil(running, deadline, [this] { return m_answered; }) || m_monitor.empty() || m_format.channels <= 0
            || m_format.sampleRate <= 0)
            return false;
        m_format.float32 = true;

        // Follow the server's changes: a new default sink ends this session.
        pa().context_set_subscribe_callback(
            m_context,
            [](pa_context* context, pa_subscription_event_type_t type, uint32_t, void* self) {
                // Only server-facility events matter: each asks again for the server info, and a
                // default sink that no longer matches m_sinkName sets the flag that drain() turns
                // into the end of the session.
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
                    return;
                pa().operation_unref(pa().context_get_server_info(
                    context,
                    [](pa_context*, const pa_server_info* info, void* me) {
                        auto* s = static_cast<PulseStream*>(me);
                        if (!info || !info->default_sink_name || s->m_sinkName != info->default_sink_name)
                            s->m_defaultChanged = true;
                    },
                    self));
            },
            this);
        pa().operation_unref(pa().context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));

        pa_sample_spec sampleFormat{
            PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(m_format.sampleRate), static_cast<uint8_t>(m_format.channels)};
        if (!pa().sample_spec_valid(&sampleFormat))
            return false;
        m_frameBytes = pa().frame_size(&sampleFormat);
        m_sampleFormat = sampleFormat;
        m_stream = pa().stream_new(m_context, "Visualizer", &sampleFormat, nullptr);
        if (!m_stream)
            return false;
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr); // every field "server's choice"...
        // For example, 48000 Hz stereo float frames are 8 bytes, so 20 ms is 960 frames or 7680
        // bytes.
        attr.fragsize = static_cast<uint32_t>(pa().usec_to_bytes(kFragmentUs, &sampleFormat)); // ...but 20 ms fragments
        // DONT_MOVE keeps the stream on this monitor rather than letting it follow another source;
        // ADJUST_LATENCY asks the server to size its buffering from fragsize.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa().stream_connect_record(m_stream, m_monitor.c_str(), &attr, flags) < 0)
            return false;
        return stepUntil(running, deadline, [this] { return settled(pa().stream_get_state(m_stream)); })
            && pa().stream_get_state(m_stream) == PA_STREAM_READY;
    }

    CaptureFormat format() const override { return m_format; }

    // The server sends a fragment per period (and, with the latency adjusted, has the sink
    // render that often for it): no more wake-ups on either side than the reads need.
    void setPeriod(std::chrono::milliseconds period) override
    {
        if (!m_stream || pa().stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        // A 33 ms period at 48000 Hz stereo gives 1584 frames, 12672 bytes; the change is sent
        // without waiting for its result.
        attr.fragsize = static_cast<uint32_t>(
            pa().usec_to_bytes(static_cast<pa_usec_t>(std::chrono::microseconds(period).count()), &m_sampleFormat));
        if (pa_operation* operation = pa().stream_set_buffer_attr(m_stream, &attr, nullptr, nullptr))
            pa().operation_unref(operation);
    }

    bool drain(const std::function<void(const CapturePacket&)>& sink) override
    {
        // Dispatches every pending event without blocking, so state changes and the subscription
        // callback have run before the checks below.
        while (pa().mainloop_iterate(m_loop, 0, nullptr) > 0) {}
        if (m_defaultChanged || pa().context_get_state(m_context) != PA_CONTEXT_READY
            || pa().stream_get_state(m_stream) != PA_STREAM_READY)
            return false;
        for (;;) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa().stream_peek(m_stream, &data, &bytes) < 0)
                return false;
            if (bytes == 0)
                return true; // nothing more this tick
            const size_t frames = bytes / m_frameBytes;
            // A null pointer with a nonzero size is a gap in the recording; it is passed on as
            // that many frames of silence.
            if (!data) {
                sink(CapturePacket{nullptr, frames, true}); // a hole: silence
            } else {
                // The samples are copied into m_buffer, which the next fragment overwrites, so the
                // sink must use or copy a packet during its call.
                m_buffer.resize(frames * static_cast<size_t>(m_format.channels));
                std::memcpy(m_buffer.data(), data, frames * m_frameBytes);
                sink(CapturePacket{m_buffer.data(), frames, false});
            }
            // Each non-empty peek is followed by a drop, which moves the read position past this
            // fragment before the next peek.
            pa().stream_drop(m_stream);
        }
    }

private:
    // Settled means ready or past hope: a failed or terminated state is not good, so waits end on
    // either outcome and the caller then checks for ready.
    static bool settled(pa_context_state_t s) { return !PA_CONTEXT_IS_GOOD(s) || s == PA_CONTEXT_READY; }
    static bool settled(pa_stream_state_t s) { return !PA_STREAM_IS_GOOD(s) || s == PA_STREAM_READY; }

    // Steps the loop in short waits until `done`, the deadline or a stop.
    template <typename Done>
    bool stepUntil(const std::atomic<bool>& running, std::chrono::steady_clock::time_point deadline, Done done)
    {
        while (!done()) {
            if (!running.load() || std::chrono::steady_clock::now() > deadline)
                return false;
            // Each step waits at most 20 ms for events, so a stop or the deadline is noticed
            // within about that time even when the server sends nothing.
            if (pa().mainloop_prepare(m_loop, kStepUs) < 0 || pa().mainloop_poll(m_loop) < 0
                || pa().mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::string m_sinkName;
    std::string m_monitor;
    CaptureFormat m_format;
    size_t m_frameBytes = 1;
    pa_sample_spec m_sampleFormat{};
    bool m_answered = false;
    bool m_defaultChanged = false;
    std::vector<float> m_buffer;
};

} // namespace

std::unique_ptr<CaptureStream> PulseCaptureSource::open(const std::atomic<bool>& running)
{
    if (!PulseLibrary::get())
        return nullptr;
    auto stream = std::make_unique<PulseStream>();
    // A failed open drops the half-built stream here; its destructor frees whatever open() had
    // made.
    if (!stream->open(running))
        return nullptr;
    return stream;
}
