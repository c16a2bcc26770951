// The system's own loopback capture, with a tone played on the default output: where the system
// offers it, the host's capture source hears the tone; where it does not (wine 8 refuses the
// capture service of a loopback stream), the test shows that it is the system's gap.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/core/visualizer/LoopbackAnalyzer.h"
#include "host/win32/capture/WasapiCaptureSource.h"

namespace tavix::win32test {

namespace {

constexpr double kTwoPi = 6.283185307179586;

template <typename T>
struct Com {
    T* p = nullptr;
    ~Com()
    {
        if (p)
            p->Release();
    }
};

// A 1 kHz tone at half scale into a render stream of the default output, 200 ms ahead.
void playTone(IAudioClient* render, IAudioRenderClient* writer, const WAVEFORMATEX& format, double& phase)
{
    UINT32 size = 0, padding = 0;
    if (FAILED(render->GetBufferSize(&size)) || FAILED(render->GetCurrentPadding(&padding)) || size <= padding)
        return;
    BYTE* data = nullptr;
    const UINT32 frames = size - padding;
    if (FAILED(writer->GetBuffer(frames, &data)))
        return;
    auto* samples = reinterpret_cast<float*>(data);
    for (UINT32 i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(0.5 * std::sin(phase));
        phase += kTwoPi * 1000 / format.nSamplesPerSec;
        for (WORD c = 0; c < format.nChannels; ++c)
            samples[i * format.nChannels + c] = value;
    }
    writer->ReleaseBuffer(frames, 0);
}

bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

TEST(LoopbackCapture, HearsWhatTheDefaultOutputPlaysWhereTheSystemOffersIt)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        Com<IMMDeviceEnumerator> devices;
        Com<IMMDevice> output;
        Com<IAudioClient> probe;
        WAVEFORMATEX* mix = nullptr;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                reinterpret_cast<void**>(&devices.p)))
            || FAILED(devices.p->GetDefaultAudioEndpoint(eRender, eConsole, &output.p))
            || FAILED(
                output.p->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&probe.p)))
            || FAILED(probe.p->GetMixFormat(&mix))) {
            CoUninitialize();
            GTEST_SKIP() << "this system has no audio output";
        }
        const bool floatMix = win32::captureFormatOf(mix).float32;
        const HRESULT initialized = probe.p->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK,
            win32::WasapiCaptureSource::kBufferDuration, 0, mix, nullptr);
        Com<IAudioCaptureClient> service;
        const HRESULT served = SUCCEEDED(initialized)
            ? probe.p->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&service.p))
            : initialized;
        if (served == AUDCLNT_E_WRONG_ENDPOINT_TYPE || !floatMix) {
            CoTaskMemFree(mix);
            CoUninitialize();
            // The host's capture thread then ends each session at once and tries again later; the
            // bands stay at zero and nothing reaches the app as an error.
            GTEST_SKIP() << "this system offers no loopback capture of its output (the capture service of a "
                            "loopback stream answers AUDCLNT_E_WRONG_ENDPOINT_TYPE, as wine 8 does)";
        }
        ASSERT_TRUE(SUCCEEDED(served)) << std::hex << served;

        Com<IAudioClient> render;
        Com<IAudioRenderClient> writer;
        ASSERT_TRUE(SUCCEEDED(
            output.p->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&render.p))));
        ASSERT_TRUE(SUCCEEDED(render.p->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 2'000'000, 0, mix, nullptr)));
        ASSERT_TRUE(SUCCEEDED(render.p->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&writer.p))));
        ASSERT_TRUE(SUCCEEDED(render.p->Start()));

        win32::WasapiCaptureSource source;
        std::atomic<bool> running{true};
        std::unique_ptr<host::CaptureStream> stream = source.open(running);
        ASSERT_NE(stream, nullptr) << "the host's capture did not open where the probe did";
        double phase = 0;
        float peak = 0;
        size_t frames = 0;
        for (int tick = 0; tick < 100 && peak < 0.25f; ++tick) {
            playTone(render.p, writer.p, *mix, phase);
            Sleep(20);
            ASSERT_TRUE(stream->drain([&](const host::CapturePacket& packet) {
                frames += packet.frameCount;
                if (packet.silent)
                    return;
                const size_t values = packet.frameCount * static_cast<size_t>(stream->format().channels);
                for (size_t i = 0; i < values; ++i)
                    peak = std::max(peak, std::fabs(packet.frames[i]));
            }));
        }
        render.p->Stop();
        CoTaskMemFree(mix);
        EXPECT_GT(frames, 0u);
        EXPECT_GE(peak, 0.25f) << "the tone was not heard";
    }
    CoUninitialize();
}

// Wine 8 takes a loopback stream of an output but refuses it the capture service, so what the
// output plays cannot be heard there and the bars stay flat. The host meets this as a system
// without loopback: no session opens, the analyzer keeps trying, the bands stay 0 and it stops
// when asked. Should a later wine hear its output, the first check fails and the skip in the
// test above no longer applies.
TEST(LoopbackCapture, UnderWineTheRefusedLoopbackLeavesTheBandsAtZeroAndTheAnalyzerRunning)
{
    if (!underWine())
        GTEST_SKIP() << "only wine refuses the loopback this way";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        Com<IMMDeviceEnumerator> devices;
        Com<IMMDevice> output;
        Com<IAudioClient> probe;
        WAVEFORMATEX* mix = nullptr;
        HRESULT step = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
            __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices.p));
        if (SUCCEEDED(step))
            step = devices.p->GetDefaultAudioEndpoint(eRender, eConsole, &output.p);
        if (SUCCEEDED(step))
            step = output.p->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&probe.p));
        if (SUCCEEDED(step))
            step = probe.p->GetMixFormat(&mix);
        if (FAILED(step)) {
            CoUninitialize();
            GTEST_SKIP() << "wine found no sound server (no audio output, 0x" << std::hex << step << ")";
        }
        ASSERT_TRUE(win32::captureFormatOf(mix).float32);
        ASSERT_TRUE(SUCCEEDED(probe.p->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK,
            win32::WasapiCaptureSource::kBufferDuration, 0, mix, nullptr)));
        Com<IAudioCaptureClient> service;
        EXPECT_EQ(probe.p->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&service.p)),
            AUDCLNT_E_WRONG_ENDPOINT_TYPE);

        // A tone plays on the output all along.
        Com<IAudioClient> render;
        Com<IAudioRenderClient> writer;
        ASSERT_TRUE(SUCCEEDED(
            output.p->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&render.p))));
        ASSERT_TRUE(SUCCEEDED(render.p->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 2'000'000, 0, mix, nullptr)));
        ASSERT_TRUE(SUCCEEDED(render.p->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&writer.p))));
        ASSERT_TRUE(SUCCEEDED(render.p->Start()));
        double phase = 0;

        win32::WasapiCaptureSource source;
        std::atomic<bool> running{true};
        EXPECT_EQ(source.open(running), nullptr);

        // Three sessions' worth of tries (each ends at once, then 500 ms of pause).
        host::LoopbackAnalyzer analyzer(std::make_unique<win32::WasapiCaptureSource>());
        analyzer.start();
        for (int tick = 0; tick < 75; ++tick) {
            playTone(render.p, writer.p, *mix, phase);
            Sleep(20);
        }
        EXPECT_TRUE(analyzer.isRunning());
        const host::BandLevels bands = analyzer.bands();
        EXPECT_TRUE(std::all_of(bands.begin(), bands.end(), [](double v) { return v == 0.0; }));
        analyzer.stop();
        EXPECT_FALSE(analyzer.isRunning());
        render.p->Stop();
        CoTaskMemFree(mix);
    }
    CoUninitialize();
}

} // namespace tavix::win32test
