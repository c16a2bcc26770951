#pragma once

#include <windows.h>
#include <audioclient.h>
#include <mmreg.h>

#include "host/core/visualizer/CaptureSource.h"

namespace tavix::win32 {

// The channels and rate of a mix format; float32 only for 32-bit IEEE floats (plain or in the
// extensible form).
host::CaptureFormat captureFormatOf(const WAVEFORMATEX* format);

// One loopback capture: hands every waiting packet to the analyzer and stops the client when it
// ends. Takes over the references it is given (the audio client may be null).
class WasapiStream final : public host::CaptureStream {
public:
    WasapiStream(IAudioClient* client, IAudioCaptureClient* capture, host::CaptureFormat format)
        : m_client(client), m_capture(capture), m_format(format)
    {}
    ~WasapiStream() override;
    WasapiStream(const WasapiStream&) = delete;
    WasapiStream& operator=(const WasapiStream&) = delete;

    host::CaptureFormat format() const override { return m_format; }
    bool drain(const std::function<void(const host::CapturePacket&)>& sink) override;

private:
    IAudioClient* m_client;
    IAudioCaptureClient* m_capture;
    host::CaptureFormat m_format;
};

// The loopback of the default render device (console role) in shared mode, 200 ms of buffer;
// the capture thread is a multithreaded COM apartment.
class WasapiCaptureSource final : public host::CaptureSource {
public:
    static constexpr REFERENCE_TIME kBufferDuration = 2'000'000; // 200 ms in 100 ns units

    void threadStarted() override;
    void threadEnding() override;
    std::unique_ptr<host::CaptureStream> open(const std::atomic<bool>& running) override;
    void sleepFor(std::chrono::milliseconds duration) override { Sleep(static_cast<DWORD>(duration.count())); }

private:
    bool m_comReady = false;
};

} // namespace tavix::win32
