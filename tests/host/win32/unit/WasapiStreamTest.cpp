// The loopback capture's format check and packet draining against a fake capture client (wine's
// loopback capture cannot start).
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "host/core/visualizer/LoopbackAnalyzer.h"
#include "host/win32/capture/WasapiCaptureSource.h"

namespace tavix::win32test {

namespace {

constexpr GUID kFloat{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kPcm{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Builds an extensible format at 48000 Hz with the given subformat, bit depth and channel count.
// cbSize 22 is the number of bytes that WAVEFORMATEXTENSIBLE adds after the WAVEFORMATEX header.
WAVEFORMATEXTENSIBLE extensible(const GUID& subFormat, WORD bits, WORD channels)
{
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = 48000;
    format.Format.wBitsPerSample = bits;
    format.Format.cbSize = 22;
    format.SubFormat = subFormat;
    return format;
}

// One queued capture packet. Its data is left empty for the silent packet, which the test reads
// nothing from.
struct Packet {
    std::vector<float> data;
    UINT32 frames;
    DWORD flags;
};

// A capture client that serves packets from a queue. GetBuffer exposes the front packet without
// removing it, and ReleaseBuffer records the frame count and drops that packet. GetNextPacketSize
// reports the front packet's frames, 0 once the queue is empty, or device-invalidated when
// `broken` is set.
class FakeCaptureClient final : public IAudioCaptureClient {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64*, UINT64*) override
    {
        if (packets.empty())
            return E_FAIL;
        *data = reinterpret_cast<BYTE*>(packets.front().data.data());
        *frames = packets.front().frames;
        *flags = packets.front().flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32 frames) override
    {
        released.push_back(frames);
        packets.pop_front();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32* frames) override
    {
        if (broken)
            return AUDCLNT_E_DEVICE_INVALIDATED;
        *frames = packets.empty() ? 0 : packets.front().frames;
        return S_OK;
    }

    // Starts at 1, the reference made by new; the stream is expected to release exactly that one.
    long refs = 1;
    bool broken = false;
    std::deque<Packet> packets;
    std::vector<UINT32> released;
};

} // namespace

TEST(WasapiCapture, OnlyThirtyTwoBitFloatMixFormatsGiveLevels)
{
    // A plain WAVEFORMATEX with the float tag and 32 bits is accepted, just like the extensible
    // form.
    WAVEFORMATEX plainFloat{};
    plainFloat.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    plainFloat.nChannels = 2;
    plainFloat.nSamplesPerSec = 44100;
    plainFloat.wBitsPerSample = 32;
    host::CaptureFormat format = win32::captureFormatOf(&plainFloat);
    EXPECT_TRUE(format.float32);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sampleRate, 44100);

    WAVEFORMATEXTENSIBLE surround = extensible(kFloat, 32, 6);
    format = win32::captureFormatOf(&surround.Format);
    EXPECT_TRUE(format.float32);
    EXPECT_EQ(format.channels, 6);

    // Sixteen-bit PCM, 64-bit float and plain PCM all report float32 false; their channels and
    // rate are not checked.
    WAVEFORMATEXTENSIBLE pcm16 = extensible(kPcm, 16, 2);
    EXPECT_FALSE(win32::captureFormatOf(&pcm16.Format).float32);
    WAVEFORMATEXTENSIBLE float64 = extensible(kFloat, 64, 2);
    EXPECT_FALSE(win32::captureFormatOf(&float64.Format).float32);
    WAVEFORMATEX plainPcm{};
    plainPcm.wFormatTag = WAVE_FORMAT_PCM;
    plainPcm.wBitsPerSample = 16;
    EXPECT_FALSE(win32::captureFormatOf(&plainPcm).float32);
}

TEST(WasapiCapture, DrainHandsOverEveryWaitingPacketAndABrokenClientEndsTheSession)
{
    auto* client = new FakeCaptureClient();
    // Twelve floats make two frames of six channels each (2 × 6 = 12), matching the format given
    // to the stream.
    client->packets.push_back({std::vector<float>(12, 0.5f), 2, 0}); // two 5.1 frames
    // A silent packet of three frames with no sample data behind it.
    client->packets.push_back({{}, 3, AUDCLNT_BUFFERFLAGS_SILENT});
    {
        // The stream takes over the reference that new created; its first argument is null here.
        win32::WasapiStream stream(nullptr, client, host::CaptureFormat{6, 48000, true});
        std::vector<std::pair<size_t, bool>> seen;
        std::vector<float> firstValues;
        // drain returns true after handing over both packets in queue order, and each packet is
        // released with its own frame count, 2 and then 3.
        ASSERT_TRUE(stream.drain([&](const host::CapturePacket& packet) {
            seen.emplace_back(packet.frameCount, packet.silent);
            if (!packet.silent)
                firstValues.assign(packet.frames, packet.frames + packet.frameCount * 6);
        }));
        EXPECT_EQ(seen, (std::vector<std::pair<size_t, bool>>{{2, false}, {3, true}}));
        EXPECT_EQ(firstValues, std::vector<float>(12, 0.5f));
        EXPECT_EQ(client->released, (std::vector<UINT32>{2, 3}));
        // With the queue empty, drain succeeds without ever calling the callback.
        EXPECT_TRUE(stream.drain([](const host::CapturePacket&) { FAIL() << "nothing waits"; }));
        client->broken = true;
        // A device-invalidated answer from GetNextPacketSize makes drain return false.
        EXPECT_FALSE(stream.drain([](const host::CapturePacket&) {}));
        // This raises refs to 2, so after the stream's release it reads 1 and the client can still
        // be checked and deleted.
        client->AddRef(); // kept alive past the stream for the check below
    }
    EXPECT_EQ(client->refs, 1) << "the stream let its reference go";
    delete client;
}

} // namespace tavix::win32test
