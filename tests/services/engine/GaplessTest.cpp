#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "services/engine/AudioEngine.h"
#include "services/engine/AudioPlayer.h"
#include "services/playback/SongAudioHandler.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/FileSongs.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::fileSong;
using tavix::test::spinUntil;

namespace {

constexpr int kRate = 44100;
constexpr double kAmplitude = 8000;
constexpr double kFrequency = 441.7; // no whole number of samples per period
constexpr int kTolerance = 2;        // rounding on the way through the sound server

qint16 sineAt(int k)
{
    return qint16(std::lround(kAmplitude * std::sin(2 * M_PI * kFrequency * k / kRate)));
}

// Samples [first, first + count) of the one sine wave, as a mono 16-bit file encoded by ffmpeg
// (lossless, so every sample arrives as written).
void writePart(const QString& path, int first, int count)
{
    const QString wav = path + QStringLiteral(".wav");
    ASSERT_TRUE(AudioFiles::writeWav(
        wav, count, [first](int k) { return sineAt(first + k); }, kRate));
    ASSERT_TRUE(AudioFiles::convert(wav, path));
}

// Records the null sink's monitor (mono, 16-bit, 44.1 kHz) while it lives.
class SinkRecorder {
public:
    bool start()
    {
        m_parec.start(QStringLiteral("parec"),
            {QStringLiteral("--device=") + qEnvironmentVariable("TAVIX_PULSE_SINK") + QStringLiteral(".monitor"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
        // The sink always runs, so its monitor delivers (silent) samples from the start.
        return m_parec.waitForStarted(5000) && spinUntil([&] { return m_parec.bytesAvailable() > 0; }, 5000);
    }
    std::vector<qint16> stop()
    {
        m_parec.terminate();
        m_parec.waitForFinished(5000);
        const QByteArray bytes = m_parec.readAllStandardOutput();
        std::vector<qint16> samples(size_t(bytes.size() / 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private:
    QProcess m_parec;
};

// Where sample 0 of the sine lies in the recording, found from a stretch well inside the first
// file (the very first milliseconds may be lost while the stream starts).
std::optional<size_t> sineStart(const std::vector<qint16>& r, int searchUpTo)
{
    size_t sounding = 0;
    while (sounding < r.size() && std::abs(r[sounding]) < 200)
        ++sounding;
    const size_t probe = sounding + kRate / 10;
    constexpr int window = 400;
    if (probe + window >= r.size())
        return std::nullopt;
    for (int k = 0; k < searchUpTo; ++k) {
        int j = 0;
        while (j < window && std::abs(r[probe + size_t(j)] - sineAt(k + j)) <= kTolerance)
            ++j;
        if (j == window && probe >= size_t(k))
            return probe - size_t(k);
    }
    return std::nullopt;
}

// The longest run of silent samples in [from, to).
int longestSilence(const std::vector<qint16>& r, size_t from, size_t to)
{
    int longest = 0;
    int run = 0;
    for (size_t i = from; i < std::min(to, r.size()); ++i) {
        run = std::abs(r[i]) <= 1 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

class GaplessTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_FALSE(qEnvironmentVariable("TAVIX_PULSE_SINK").isEmpty())
            << "no sound server: run the tests through scripts/test, which starts one";
        qputenv("TAVIX_AUDIO_OUTPUT", "pulse");
        first = homeFile(QStringLiteral("first.flac"));
        second = homeFile(QStringLiteral("second.flac"));
        writePart(first, 0, firstCount);
        writePart(second, firstCount, secondCount);
    }
    void TearDown() override
    {
        qunsetenv("TAVIX_AUDIO_OUTPUT");
        TempHomeTest::TearDown();
    }

    // Plays both files as one queue with the given crossfade and records the sink meanwhile.
    std::vector<qint16> playBoth(std::chrono::milliseconds crossfade)
    {
        SinkRecorder recorder;
        EXPECT_TRUE(recorder.start());
        SongAudioHandler handler(AudioEngine().createPlayer());
        handler.setCrossfade(crossfade);
        await(handler.setRepeat(PlayRepeat::off));
        await(handler.load({fileSong(QStringLiteral("first"), first), fileSong(QStringLiteral("second"), second)}, 0));
        EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QStringLiteral("")).toStdString();
        EXPECT_TRUE(spinUntil([&] { return handler.currentIndex() == 1; }, 10000));
        // The end of the last entry pauses at the start of the first.
        EXPECT_TRUE(spinUntil([&] { return !handler.player()->playing(); }, 10000));
        spinUntil([] { return false; }, 300); // what is still in the server's buffers
        await(handler.dispose());
        return recorder.stop();
    }

    static constexpr int firstCount = kRate * 3 / 2; // 1.5 s
    // Long enough that the second file, crossfaded in and (as the last entry) out again, holds
    // its full level for a second between its two ramps.
    static constexpr int secondCount = kRate * 5 / 2;
    QString first, second;
};

// The first sample k in [from, to) that differs from the sine in the recording aligned at `start`.
std::optional<int> firstMismatch(const std::vector<qint16>& r, size_t start, int from, int to)
{
    for (int k = from; k < to; ++k) {
        if (start + size_t(k) >= r.size() || std::abs(r[start + size_t(k)] - sineAt(k)) > kTolerance)
            return k;
    }
    return std::nullopt;
}

// Every sample of both files arrives once, in order, with nothing between them. (The last
// moments of the queue are not checked: the player stops the output when the queue ends.)
// A dropout far from the boundary, or a recording missing the start, means the machine starved
// the real-time stream, which says nothing about the boundary: such a run is played again, up to
// three times.
TEST_F(GaplessTest, TheSecondFileContinuesTheFirstSampleForSample)
{
    const int to = firstCount + secondCount - kRate / 2;
    for (int attempt = 1;; ++attempt) {
        const std::vector<qint16> r = playBoth(0ms);
        const std::optional<size_t> start = sineStart(r, firstCount / 2);
        // A recording without the first file's opening is a starved stream too.
        if (!start && attempt < 3)
            continue;
        ASSERT_TRUE(start.has_value()) << "the sine was not found in " << r.size() << " recorded samples";
        const std::optional<int> k = firstMismatch(r, *start, kRate / 10 + 400, to);
        if (!k)
            return;
        const bool nearBoundary = std::abs(*k - firstCount) <= kRate / 20;
        if (nearBoundary || attempt == 3) {
            const size_t at = *start + size_t(*k);
            FAIL() << "sample " << *k << " (the boundary is at " << firstCount << "): heard "
                   << (at < r.size() ? QString::number(r[at]).toStdString() : std::string("nothing")) << ", written "
                   << sineAt(*k) << " (attempt " << attempt << ")";
        }
    }
}

// With a crossfade the level ramps down to the boundary and up again after it. The sound comes
// back well within the ramp (the level is zero only at the boundary itself) and the second file
// is heard at full level afterwards. The ramps follow the reported position, which a loaded
// machine delivers late, so the level is looked for in the middle of the plateau between the
// second file's ramps, a quarter of a second clear of each.
TEST_F(GaplessTest, CrossfadeLeavesNoSilenceAtTheBoundary)
{
    const std::chrono::milliseconds fade = 600ms;
    const std::vector<qint16> r = playBoth(fade);
    size_t start = 0;
    while (start < r.size() && r[start] == 0)
        ++start;
    ASSERT_LT(start, r.size()) << "nothing was heard";
    const size_t boundary = start + firstCount;
    ASSERT_LT(boundary + secondCount / 2, r.size());
    const int fadeSamples = int(kRate * fade.count() / 1000);
    EXPECT_LT(longestSilence(r, boundary - kRate / 2, boundary + kRate / 2), fadeSamples / 2)
        << "the boundary is silent for half the ramp or longer";
    int loudest = 0;
    const size_t plateauFrom = boundary + size_t(fadeSamples) + kRate / 4;
    const size_t plateauTo = boundary + size_t(secondCount) - size_t(fadeSamples) - kRate / 4;
    for (size_t i = plateauFrom; i < plateauTo; ++i)
        loudest = std::max(loudest, std::abs(int(r[i])));
    EXPECT_GE(loudest, int(kAmplitude) - kTolerance) << "the second file is not heard at full level after its ramp";
}

namespace {

// The amplitude of `frequency` in each 20 ms window of the recording (Goertzel).
std::vector<double> levelOf(const std::vector<qint16>& r, double frequency)
{
    constexpr int window = kRate / 50;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / kRate);
    std::vector<double> levels;
    for (size_t from = 0; from + window <= r.size(); from += window) {
        double s1 = 0, s2 = 0;
        for (int k = 0; k < window; ++k) {
            const double s0 = r[from + size_t(k)] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        levels.push_back(2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / window);
    }
    return levels;
}

} // namespace

// At a song change with a crossfade the ending song fades out and is never heard again: its
// level at the sink (its own tone, told apart from the next song's) does not rise once its
// fade has begun, while the next song fades in and is heard.
TEST_F(GaplessTest, TheEndingSongNeverRisesAgainDuringTheCrossfade)
{
    const QString a = homeFile(QStringLiteral("a.wav"));
    const QString b = homeFile(QStringLiteral("b.wav"));
    for (const auto& [path, frequency] : {std::pair{a, 440.0}, std::pair{b, 660.0}})
        ASSERT_TRUE(AudioFiles::writeWav(
            path, kRate * 3, [f = frequency](int k) { return qint16(kAmplitude * std::sin(2 * M_PI * f * k / kRate)); },
            kRate));
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start());
    SongAudioHandler handler(AudioEngine().createPlayer());
    handler.setCrossfade(1000ms);
    await(handler.setRepeat(PlayRepeat::off));
    await(handler.load({fileSong(QStringLiteral("a"), a), fileSong(QStringLiteral("b"), b)}, 0));
    EXPECT_TRUE(spinUntil([&] { return handler.currentIndex() == 1; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return handler.player()->position() > 1500ms; }, 10000));
    await(handler.dispose());
    const std::vector<qint16> r = recorder.stop();

    const std::vector<double> ending = levelOf(r, 440.0);
    const std::vector<double> next = levelOf(r, 660.0);
    const double full = *std::max_element(ending.begin(), ending.end());
    ASSERT_GT(full, kAmplitude / 2) << "the first song was not heard";
    // Its full level between its fades: a fifth of a second of it at least.
    const auto plateauFrom = [&](size_t from) {
        for (size_t i = from; i + 10 <= ending.size(); ++i)
            if (std::all_of(ending.begin() + long(i), ending.begin() + long(i) + 10,
                    [&](double level) { return level >= 0.9 * full; }))
                return i;
        return ending.size();
    };
    size_t w = plateauFrom(0);
    while (w < ending.size() && ending[w] >= 0.7 * full)
        ++w;
    ASSERT_LT(w, ending.size()) << "the first song did not fade out";
    double lowest = ending[w];
    for (size_t i = w; i < ending.size(); ++i) {
        EXPECT_LE(ending[i], lowest + 0.1 * full)
            << "the ending song rises again " << 20 * (i - w) << " ms into its fade: " << ending[i] / full
            << " of full after " << lowest / full;
        lowest = std::min(lowest, ending[i]);
    }
    EXPECT_GT(*std::max_element(next.begin(), next.end()), 0.5 * full) << "the next song was not heard";
}
