/*
 * Tests the loopback visualizer in four layers: band edges per sample rate, the FFT against a
 * naive DFT, the packed real transform against the full one, and band levels from synthetic sines.
 * It then tests LoopbackAnalyzer's capture loop, driven by a scripted CaptureSource whose streams
 * replay fixed packets on each drain. Each drain first snapshots analyzer.bands(), so after stop()
 * the tests can read the levels tick by tick. The helpers build sine frames, find the band that
 * holds a frequency, and poll a predicate for up to ten seconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

#include "host/core/visualizer/ComputeBands.h"
#include "host/core/visualizer/Fft.h"
#include "host/core/visualizer/LoopbackAnalyzer.h"

using namespace tavix::host;

namespace {

// Sample i is amplitude·sin(2π·hz·i/rate), starting at phase zero; for example, 1000 Hz at 48000
// gives one cycle every 48 samples.
AnalysisFrame sine(double hz, int32_t rate, double amplitude = 1.0)
{
    AnalysisFrame frame{};
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return frame;
}

// Returns the first band whose half-open [loHz, hiHz) range holds hz. kBandCount means no band
// matched, which callers check with ASSERT_LT before they index levels.
size_t bandOf(double hz, int32_t rate)
{
    for (size_t b = 0; b < kBandCount; ++b) {
        const BandBins bins = bandBins(b, rate);
        if (hz >= bins.loHz && hz < bins.hiHz)
            return b;
    }
    return kBandCount;
}

template <typename Pred>
bool waitFor(Pred pred)
{
    // The ten-second deadline makes a hung capture thread fail the test instead of blocking it;
    // the 1 ms sleep keeps the polling loop from spinning a core.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(HostVisualizer, BandEdgesFollowTheRate)
{
    struct Case {
        int32_t rate;
        size_t band;
        size_t lo, hi;
        double loHz, hiHz;
    };
    // Each case pins the bin indices and edge frequencies of one band. At 96000 Hz bands 0 to 2
    // all land on bin 1, because each bin is coarser at the higher rate. The 22050 case's top edge
    // is half the rate.
    const std::vector<Case> cases = {
        {48000, 0, 1, 2, 40.0, 48.24}, {48000, 31, 566, 682, 13268.0, 16000.0}, {96000, 0, 1, 1, 40.0, 48.24},
        {96000, 1, 1, 1, 48.24, 58.19}, {96000, 2, 1, 1, 58.19, 70.18},
        {22050, 31, 0, 1023, 0.0, 11025.0}, // lo not checked
    };
    for (const Case& c : cases) {
        const BandBins b = bandBins(c.band, c.rate);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, band " << c.band);
        // A case with lo 0 skips the lower-edge checks, so only hi and hiHz are compared.
        if (c.lo != 0) {
            EXPECT_EQ(b.lo, c.lo);
            // Edge frequencies may be off by up to 1% of the expected value.
            EXPECT_NEAR(b.loHz, c.loHz, 0.01 * c.loHz);
        }
        EXPECT_EQ(b.hi, c.hi);
        EXPECT_NEAR(b.hiHz, c.hiHz, 0.01 * c.hiHz);
        // Every band covers at least one bin, even when lo and hi coincide.
        EXPECT_GE(b.hi, b.lo);
    }
}

TEST(HostVisualizer, FftMatchesTheNaiveTransform)
{
    // The naive DFT below costs n² complex multiplies, so 512 keeps it quick. The input has
    // non-zero real and imaginary parts, so a transform that dropped either would fail.
    const size_t n = 512;
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = {std::sin(0.3 * i) + 0.25 * std::cos(1.7 * i), 0.5 * std::sin(0.05 * i * i)};
    std::vector<std::complex<double>> expected(n);
    for (size_t k = 0; k < n; ++k) {
        for (size_t t = 0; t < n; ++t)
            expected[k] += x[t] * std::polar(1.0, -2.0 * std::numbers::pi * double(k * t % n) / double(n));
    }
    // fft works in place on the buffer.
    fft(x.data(), n);
    for (size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(x[k].real(), expected[k].real(), 1e-8) << k;
        EXPECT_NEAR(x[k].imag(), expected[k].imag(), 1e-8) << k;
    }

    std::vector<std::complex<double>> odd(6, {1.0, 0.0}); // not a power of two: untouched
    // A length that is not a power of two must leave the data exactly as it was.
    fft(odd.data(), odd.size());
    EXPECT_EQ(odd, std::vector<std::complex<double>>(6, {1.0, 0.0}));
}

// realFft takes n real samples packed as n/2 complex values: even samples in the real part, odd
// samples in the imaginary part. It must produce bins 0 to n/2-1 of the full n-point transform.
TEST(HostVisualizer, TheRealTransformGivesTheFullTransformsLowerHalf)
{
    // n = 4 is the smallest packing tried; the i == 1 spike makes the odd samples differ from a
    // plain shifted copy of the even ones.
    for (const size_t n : {size_t(4), size_t(8), size_t(2048)}) {
        std::vector<std::complex<double>> full(n);
        for (size_t i = 0; i < n; ++i)
            full[i] = {std::sin(0.3 * i) + 0.25 * std::cos(1.7 * i) + (i == 1 ? 2.0 : 0.0), 0.0};
        std::vector<std::complex<double>> pairs(n / 2);
        for (size_t j = 0; j < n / 2; ++j)
            pairs[j] = {full[2 * j].real(), full[2 * j + 1].real()};
        fft(full.data(), n);
        realFft(pairs.data(), n);
        for (size_t k = 0; k < n / 2; ++k) {
            EXPECT_NEAR(pairs[k].real(), full[k].real(), 1e-9) << n << " " << k;
            EXPECT_NEAR(pairs[k].imag(), full[k].imag(), 1e-9) << n << " " << k;
        }
    }

    // With n = 2 there is a single pair, and 6 is not a power of two; both must leave the input
    // untouched.
    for (const size_t n : {size_t(2), size_t(6)}) { // too short or not a power of two: untouched
        std::vector<std::complex<double>> data(n / 2, {1.0, 2.0});
        realFft(data.data(), n);
        EXPECT_EQ(data, std::vector<std::complex<double>>(n / 2, {1.0, 2.0})) << n;
    }
}

TEST(HostVisualizer, ASineDrivesItsBandAndSilenceNone)
{
    BandLevels levels{};
    // A full-scale 1000 Hz sine must lift its own band above 0.9, and levels never exceed 1. Both
    // ends of the spectrum must stay below 0.5.
    computeBands(sine(1000.0, 48000), 48000, levels);
    const size_t kHz = bandOf(1000.0, 48000);
    ASSERT_LT(kHz, kBandCount);
    EXPECT_GT(levels[kHz], 0.9);
    EXPECT_LE(levels[kHz], 1.0);
    EXPECT_LT(levels[0], 0.5);
    EXPECT_LT(levels[31], 0.5);
    // Neighbouring bands share edge bins, and the tilt lifts the upper one a little.
    EXPECT_LE(
        std::abs(std::max_element(levels.begin(), levels.end()) - levels.begin() - static_cast<ptrdiff_t>(kHz)), 1);

    // Half amplitude at 44100 Hz must still lift the 300 Hz band above 0.75, while the 3000 Hz
    // band stays low.
    computeBands(sine(300.0, 44100, 0.5), 44100, levels);
    const size_t low = bandOf(300.0, 44100);
    EXPECT_GT(levels[low], 0.75);
    EXPECT_LT(levels[bandOf(3000.0, 44100)], 0.5);
    EXPECT_LE(
        std::abs(std::max_element(levels.begin(), levels.end()) - levels.begin() - static_cast<ptrdiff_t>(low)), 1);

    // Silence and a zero rate each give all-zero levels, even though the call before had left them
    // non-zero, so nothing from a previous frame is kept.
    computeBands(AnalysisFrame{}, 48000, levels);
    EXPECT_EQ(levels, BandLevels{});
    computeBands(sine(1000.0, 48000), 0, levels); // no rate, no levels
    EXPECT_EQ(levels, BandLevels{});
    AnalysisFrame broken = sine(1000.0, 48000);
    // A single NaN sample must not spread into the output. NaN fails both comparisons below, so
    // every level has to be a real number in [0, 1].
    broken[7] = std::nanf("");
    computeBands(broken, 48000, levels);
    for (double v : levels)
        EXPECT_TRUE(v >= 0.0 && v <= 1.0);
}

namespace {

// A scripted capture: each opened stream plays its ticks (a list of packets each), then brings
// nothing; every drain first records the levels as they stand.
struct ScriptedStream {
    CaptureFormat format;
    std::vector<std::vector<std::vector<float>>> ticks; // tick -> packets -> interleaved frames
    // Drains are counted from 0, so -1 never matches and the stream never breaks.
    int breakAtDrain = -1;                              // the drain that reports a broken stream
};

// open hands out streams in list order and returns nullptr once they run out. opens counts every
// attempt, null ones included, so opens >= n tells the test that n-1 sessions have ended.
class ScriptedSource : public CaptureSource {
public:
    std::vector<ScriptedStream> streams;
    LoopbackAnalyzer* analyzer = nullptr;
    // These counters are atomic because the capture thread increments them while the test thread
    // polls them.
    std::atomic<int> opens{0};
    std::atomic<int> threads{0};
    // Written by the capture thread, read after Stop.
    std::vector<int> drains;
    std::vector<BandLevels> snapshots;

    void threadStarted() override { ++threads; }

    std::unique_ptr<CaptureStream> open(const std::atomic<bool>&) override
    {
        const int index = opens++;
        if (index >= static_cast<int>(streams.size()))
            return nullptr;
        // Each opened stream gets its own drain counter. The Stream keeps an index rather than a
        // pointer, because push_back may reallocate the vector.
        drains.push_back(0);
        return std::make_unique<Stream>(*this, streams[static_cast<size_t>(index)], drains.size() - 1);
    }
    // Only yielding lets the analyzer's waits take no real time, so the hundred empty ticks pass
    // quickly.
    void sleepFor(std::chrono::milliseconds) override { std::this_thread::yield(); }

private:
    class Stream : public CaptureStream {
    public:
        Stream(ScriptedSource& source, const ScriptedStream& script, size_t index)
            : m_source(source), m_script(script), m_index(index)
        {}
        CaptureFormat format() const override { return m_script.format; }
        bool drain(const std::function<void(const CapturePacket&)>& sink) override
        {
            // Post-increment makes the first drain tick 0, and leaves the counter equal to the
            // number of drains made.
            const int tick = m_source.drains[m_index]++;
            // The snapshot is taken before this tick's packets are delivered, so snapshot k shows
            // the levels after tick k-1.
            m_source.snapshots.push_back(m_source.analyzer->bands());
            // Returning false reports a broken stream; this drain still counts and still takes its
            // snapshot.
            if (tick == m_script.breakAtDrain)
                return false;
            // Ticks past the end of the script deliver nothing but succeed: these are the empty
            // ticks.
            if (tick < static_cast<int>(m_script.ticks.size())) {
                const size_t channels = static_cast<size_t>(m_script.format.channels);
                for (const std::vector<float>& packet : m_script.ticks[static_cast<size_t>(tick)])
                    sink(CapturePacket{packet.data(), packet.size() / channels, false});
            }
            return true;
        }

    private:
        ScriptedSource& m_source;
        // This is a reference into source.streams, so that vector must not change while a stream
        // is open.
        const ScriptedStream& m_script;
        size_t m_index;
    };
};

// `ticks` ticks of a 1 kHz tone in packets of 480 frames; channel c carries sign[c] x the tone.
std::vector<std::vector<std::vector<float>>> toneTicks(int ticks, const std::vector<float>& signs)
{
    // Each tick holds 3 packets of 480 frames, which is 1440 frames or 30 ms at 48000 Hz. t runs
    // on across packets and ticks, so the tone has no phase jumps, and each frame pushes one
    // sample per entry in signs.
    std::vector<std::vector<std::vector<float>>> out;
    size_t t = 0;
    for (int k = 0; k < ticks; ++k) {
        std::vector<std::vector<float>> packets;
        for (int p = 0; p < 3; ++p) {
            std::vector<float> packet;
            for (int f = 0; f < 480; ++f, ++t) {
                const float v = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * double(t) / 48000.0));
                for (float s : signs)
                    packet.push_back(s * v);
            }
            packets.push_back(std::move(packet));
        }
        out.push_back(std::move(packets));
    }
    return out;
}

double peak(const BandLevels& levels)
{
    // Returns the loudest band level.
    return *std::max_element(levels.begin(), levels.end());
}

} // namespace

TEST(HostVisualizer, TheAnalyzerZeroesAfterFiveEmptyTicksAndEndsTheSessionAfterAHundred)
{
    auto owned = std::make_unique<ScriptedSource>();
    // The reference outlives the move into the analyzer and lets the test script and inspect the
    // source while the analyzer owns it.
    ScriptedSource& source = *owned;
    source.streams.push_back({{1, 48000, true}, toneTicks(3, {1.0f})});
    LoopbackAnalyzer analyzer(std::move(owned));
    // Set after construction, because the source must exist before the analyzer; every drain reads
    // the levels through this pointer.
    source.analyzer = &analyzer;

    EXPECT_EQ(analyzer.bands(), BandLevels{});
    analyzer.start();
    // threads == 1 below shows the second start did not launch another capture thread.
    analyzer.start();                                               // already running: no second thread
    // The second open (which returns nullptr) only happens once the first session has ended.
    ASSERT_TRUE(waitFor([&] { return source.opens.load() >= 2; })); // the session ended, the next one opened
    const BandLevels live = analyzer.bands();
    analyzer.stop();

    EXPECT_EQ(source.threads.load(), 1);
    ASSERT_EQ(source.drains.size(), 1u);
    // The session took 3 tone ticks plus 100 empty ticks before it ended.
    EXPECT_EQ(source.drains[0], 3 + 100);
    // snapshots[k] shows the levels after tick k - 1.
    ASSERT_GE(source.snapshots.size(), 9u);
    EXPECT_EQ(source.snapshots[0], BandLevels{});
    EXPECT_GT(peak(source.snapshots[3]), 0.8);           // after the last tone tick
    // Snapshots 4 to 7 follow empty ticks 3 to 6, and the levels are held through them.
    EXPECT_EQ(source.snapshots[7], source.snapshots[3]); // four empty ticks keep the levels
    EXPECT_EQ(source.snapshots[8], BandLevels{});        // the fifth zeroes them
    // Once the session has ended, the live levels are zero as well.
    EXPECT_EQ(live, BandLevels{});
    EXPECT_EQ(analyzer.bands(), BandLevels{});
}

TEST(HostVisualizer, ChannelsAreAveragedAndOnlyFloatFormatsAreRead)
{
    struct Case {
        const char* name;
        CaptureFormat format;
        std::vector<float> signs;
        bool levels;
    };
    // Six equal channels average to the full tone, and two opposite channels cancel to silence. A
    // non-float format and a zero channel count both produce no levels.
    const std::vector<Case> cases = {
        {"six equal channels", {6, 48000, true}, {1, 1, 1, 1, 1, 1}, true},
        {"two channels that cancel", {2, 48000, true}, {1, -1}, false},
        {"16-bit integers", {1, 48000, false}, {1}, false},
        {"no channels", {0, 48000, true}, {1}, false},
    };
    for (const Case& c : cases) {
        auto owned = std::make_unique<ScriptedSource>();
        ScriptedSource& source = *owned;
        source.streams.push_back({c.format, toneTicks(2, c.signs)});
        LoopbackAnalyzer analyzer(std::move(owned));
        source.analyzer = &analyzer;
        analyzer.start();
        ASSERT_TRUE(waitFor([&] { return source.opens.load() >= 2; })) << c.name;
        analyzer.stop();
        // Snapshot 2 shows the levels after the second tone tick. If fewer than three drains
        // happened, the peak counts as zero.
        const double best = source.snapshots.size() > 2 ? peak(source.snapshots[2]) : 0.0;
        if (c.levels)
            EXPECT_GT(best, 0.8) << c.name;
        else
            EXPECT_EQ(best, 0.0) << c.name;
    }
}

TEST(HostVisualizer, ABrokenStreamEndsItsSessionAndTheNextOneOpens)
{
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource& source = *owned;
    ScriptedStream broken{{2, 44100, true}, toneTicks(5, {1, 1})};
    // Drains 0 and 1 succeed and drain 2 breaks, so the first session makes 3 drains.
    broken.breakAtDrain = 2;
    source.streams.push_back(broken);
    source.streams.push_back({{2, 44100, true}, toneTicks(1, {1, 1})});
    LoopbackAnalyzer analyzer(std::move(owned));
    source.analyzer = &analyzer;
    analyzer.start();
    // The third open happens only after the second stream, with 1 tone tick and 100 empty ticks,
    // has also ended.
    ASSERT_TRUE(waitFor([&] { return source.opens.load() >= 3; }));
    analyzer.stop();
    ASSERT_EQ(source.drains.size(), 2u);
    EXPECT_EQ(source.drains[0], 3);
    EXPECT_EQ(source.drains[1], 1 + 100);
}

TEST(HostVisualizer, StopWithoutStartOnlyZeroes)
{
    LoopbackAnalyzer analyzer(std::make_unique<ScriptedSource>());
    analyzer.stop();
    EXPECT_FALSE(analyzer.isRunning());
    EXPECT_EQ(analyzer.bands(), BandLevels{});
}
