/*
 * Captures the default render endpoint's output through a shared-mode loopback and hands its
 * packets to a sink. open builds the COM chain: enumerator, device, audio client, mix format and
 * capture client. It keeps only the client and capture client and gives both to a WasapiStream,
 * which stops and releases them when it is destroyed. captureFormatOf decides whether the mix
 * format is usable, since packets are read as 32-bit floats. threadStarted and threadEnding
 * bracket the capture thread's COM use around open.
 */
#include "host/win32/capture/WasapiCaptureSource.h"

#include <mmdeviceapi.h>

namespace tavix::win32 {

namespace {

// The IEEE float sub-format of an extensible wave format.
constexpr GUID kFloatSubFormat{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Releases a COM reference and nulls the pointer, so calling it again or on null does nothing.
template <typename T>
void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

host::CaptureFormat captureFormatOf(const WAVEFORMATEX* format)
{
    host::CaptureFormat result;
    if (!format)
        return result;
    result.channels = format->nChannels;
    result.sampleRate = static_cast<int32_t>(format->nSamplesPerSec);
    bool isFloat = format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    // The SubFormat is read only when cbSize says the extension is present; otherwise the tag
    // alone decides. Example: stereo 48000 Hz extensible float at 32 bits gives float32 true,
    // while 16-bit PCM gives false and open then fails.
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
        const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
        isFloat = IsEqualGUID(extensible->SubFormat, kFloatSubFormat);
    }
    result.float32 = isFloat && format->wBitsPerSample == 32;
    return result;
}

WasapiStream::~WasapiStream()
{
    // The client is stopped before the capture service and the client are released.
    if (m_client)
        m_client->Stop();
    release(m_capture);
    release(m_client);
}

bool WasapiStream::drain(const std::function<void(const host::CapturePacket&)>& sink)
{
    // Reads until the next packet size is 0; any failing call ends the drain with false.
    for (;;) {
        UINT32 waiting = 0;
        if (FAILED(m_capture->GetNextPacketSize(&waiting)))
            return false;
        if (waiting == 0)
            return true;
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (FAILED(m_capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
            return false;
        host::CapturePacket packet;
        // The pointer is valid only while sink runs, since ReleaseBuffer follows it.
        packet.frames = reinterpret_cast<const float*>(data);
        packet.frameCount = frames;
        packet.silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
        sink(packet);
        m_capture->ReleaseBuffer(frames);
    }
}

void WasapiCaptureSource::threadStarted()
{
    // Recorded so threadEnding uninitializes only after a successful call; S_FALSE counts as
    // success and is balanced too.
    m_comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

void WasapiCaptureSource::threadEnding()
{
    if (m_comReady)
        CoUninitialize();
    m_comReady = false;
}

std::unique_ptr<host::CaptureStream> WasapiCaptureSource::open(const std::atomic<bool>& running)
{
    // A source that is stopping opens nothing.
    if (!running.load())
        return nullptr;
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioCaptureClient* capture = nullptr;
    WAVEFORMATEX* mix = nullptr;
    host::CaptureFormat format;
    bool ok = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                  __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)))
        && SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device))
        && SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)))
        && SUCCEEDED(client->GetMixFormat(&mix));
    if (ok) {
        format = captureFormatOf(mix);
        ok = format.float32 && format.channels > 0
            && SUCCEEDED(client->Initialize(
                AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, kBufferDuration, 0, mix, nullptr));
    }
    // The mix format is freed on every path once Initialize has had its chance to use it.
    if (mix)
        CoTaskMemFree(mix);
    ok = ok && SUCCEEDED(client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&capture)))
        && SUCCEEDED(client->Start());
    // Only the client and the capture client outlive open, and on failure they are released too.
    release(device);
    release(enumerator);
    if (!ok) {
        release(capture);
        release(client);
        return nullptr;
    }
    return std::make_unique<WasapiStream>(client, capture, format);
}

} // namespace tavix::win32
