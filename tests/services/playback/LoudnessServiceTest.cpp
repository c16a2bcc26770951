/*
 * Tests the loudness service, which measures a song file's integrated loudness by running ffmpeg's
 * ebur128 filter and turns it into a volume factor from recent measurements. The fixture places a
 * shell script named ffmpeg in a tools folder, driven by marker files beside each song: what it
 * prints, whether it fails, whether it sleeps. Each run is logged, so the tests can count runs.
 * The tests cover the factor rules, parsing of the summary, the twelve-entry history, caching in
 * memory and in the store after a delay, shared parallel requests, timeouts that end the process,
 * and one run of the real ffmpeg.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <signal.h>

#include "services/playback/LoudnessService.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/AudioFiles.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::spinUntil;

namespace {

// Prints the ".out" file beside its input as its standard error; with a ".sleep" file beside
// the input it records its pid and sleeps instead. Every call is logged.
const char* fakeFfmpeg = R"(#!/bin/sh
echo "$*" >> "$(dirname "$0")/calls.log"
in="$4"
if [ -f "$in.sleep" ]; then echo $$ > "$in.pid"; exec sleep 30; fi
cat "$in.out" >&2
[ -f "$in.fail" ] && exit 1
exit 0
)";

// Builds an ebur128 summary as ffmpeg prints it on standard error, with the integrated value given
// to one decimal.
QString summary(double lufs)
{
    return QStringLiteral("[Parsed_ebur128_0 @ 0x1] Summary:\n\n  Integrated loudness:\n    I:         %1 LUFS\n"
                          "    Threshold: -30.0 LUFS\n\n  Loudness range:\n    LRA:         0.0 LU\n")
        .arg(lufs, 0, 'f', 1);
}

// True only when the file opened and every byte was written.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class LoudnessTest : public tavix::test::TempHomeTest {
protected:
    // The tools folder holds an empty spotdl script and the fake ffmpeg, made executable by its
    // owner. The service is given this folder, and without spotdl in it no measurement runs.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        tools = homeFile(QStringLiteral("tools"));
        QDir().mkpath(tools);
        ASSERT_TRUE(write(tools + QStringLiteral("/spotdl"), "#!/bin/sh\n"));
        ASSERT_TRUE(write(tools + QStringLiteral("/ffmpeg"), fakeFfmpeg));
        QFile::setPermissions(
            tools + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A "song" whose fake measurement prints `output`.
    QString song(const QString& name, const QString& output)
    {
        // The song file is only a placeholder; the fake prints the sibling ".out" file, so
        // `output` alone decides the result.
        const QString path = homeFile(name);
        EXPECT_TRUE(write(path, "audio"));
        EXPECT_TRUE(write(path + QStringLiteral(".out"), output.toUtf8()));
        return path;
    }
    QString song(const QString& name, double lufs) { return song(name, summary(lufs)); }

    // Each fake run appends one line to calls.log, so the line count is the number of runs
    // started. No log means none.
    int calls() const
    {
        QFile f(tools + QStringLiteral("/calls.log"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    QList<double> storedRecent() const
    {
        // The history is stored as JSON array text; a missing key reads as an empty list.
        const auto text = homeStore().find(PrefKeys::loudnessRecent);
        QList<double> list;
        for (const auto& v : QJsonDocument::fromJson(text.value_or(QStringLiteral("[]")).toUtf8()).array())
            list.append(v.toDouble());
        return list;
    }

    void storeRecent(const QList<double>& values)
    {
        QJsonArray array;
        for (double v : values)
            array.append(v);
        homeStore().set(PrefKeys::loudnessRecent, QString::fromUtf8(QJsonDocument(array).toJson()));
    }

    QString tools;
};

TEST(LoudnessFactor, Rules)
{
    struct Case {
        QList<double> recent;
        double lufs;
        double factor;
    };
    // With a history of -14 and -18, the expected -6.8 dB is -16 less -9.2. The cases show a raise
    // capped at +6 dB and a cut capped at -12 dB. A 0.4 dB gap changes nothing, while a 0.5 dB gap
    // is applied. Without history, there is no raise at all.
    const Case cases[] = {
        {{-14, -18}, -9.2, std::pow(10.0, -6.8 / 20)}, // about 0.457
        {{-14}, -22, std::pow(10.0, 6.0 / 20)},        // +8 clamped to +6, about 1.995
        {{-16}, -16.4, 1.0},                           // +0.4 inside the dead zone
        {{}, -20, 1.0},                                // no history: never raised
        {{}, -10, std::pow(10.0, -6.0 / 20)},          // about 0.501
        {{-16}, 0, std::pow(10.0, -12.0 / 20)},        // -16 clamped to -12
        {{-16}, -16.5, std::pow(10.0, 0.5 / 20)},      // exactly at the dead zone's edge
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LoudnessService::factorAfter(c.recent, c.lufs), c.factor, 1e-9) << c.lufs;
    EXPECT_NEAR(LoudnessService::factorAfter({-14, -18}, -9.2), 0.457, 0.001);
}

TEST(LoudnessParse, LastIntegratedValueCounts)
{
    // Of two summaries only the last counts, and its value is kept to one decimal.
    EXPECT_EQ(LoudnessService::parseIntegrated(summary(-20.5) + summary(-7.25)), -7.3);
    EXPECT_EQ(LoudnessService::parseIntegrated(QStringLiteral("I:  -12 LUFS")), -12.0);
    // Lowercase labels are not read, and the last uppercase one has no number, so no value comes
    // out.
    EXPECT_EQ(LoudnessService::parseIntegrated(QStringLiteral("i: -12 lufs\nI: -x LUFS")), std::nullopt);
    // The input path is the fourth argument, which is what the fake script reads as $4; a path
    // with a space stays one argument.
    EXPECT_EQ(LoudnessService::ffmpegArguments(QStringLiteral("/m/a b.flac")),
        (QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
            QStringLiteral("/m/a b.flac"), QStringLiteral("-af"), QStringLiteral("ebur128=framelog=verbose"),
            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
}

TEST_F(LoudnessTest, HistoryGrowsToTwelveAndRepeatsAreRemembered)
{
    storeRecent({-14, -18});
    LoudnessService service{homeStore(), tools};
    // Against the stored -14 and -18 the change is -6.8 dB, a factor near 0.457, and -9.2 then
    // joins the history.
    EXPECT_NEAR(await(service.factorFor(song(QStringLiteral("a.mp3"), -9.2))), 0.457, 0.001);
    EXPECT_EQ(storedRecent(), (QList<double>{-14, -18, -9.2}));

    // The same path again: the remembered factor, no measurement, no history change.
    EXPECT_NEAR(await(service.factorFor(homeFile(QStringLiteral("a.mp3")))), 0.457, 0.001);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(service.recent().size(), 3);

    // Ten more values make thirteen, so the oldest, -14, is dropped to keep twelve.
    for (int i = 0; i < 10; ++i)
        await(service.factorFor(song(QStringLiteral("s%1.mp3").arg(i), -20 - i)));
    EXPECT_EQ(storedRecent().size(), 12);
    EXPECT_EQ(storedRecent().first(), -18); // the 13th value pushed -14 out
    EXPECT_EQ(storedRecent().last(), -29);
}

TEST_F(LoudnessTest, NothingToMeasure)
{
    LoudnessService service{homeStore(), tools};
    // An empty path and an http URL are not measured: no ffmpeg runs, and the factor stays 1.0.
    EXPECT_EQ(await(service.lufs(QString())), std::nullopt);
    EXPECT_EQ(await(service.lufs(QStringLiteral("http://127.0.0.1:9/a.mp3"))), std::nullopt);
    EXPECT_EQ(await(service.factorFor(QStringLiteral("http://127.0.0.1:9/a.mp3"))), 1.0);
    const QString noise = song(QStringLiteral("noise.mp3"), QStringLiteral("no summary here"));
    EXPECT_EQ(await(service.lufs(noise)), std::nullopt);
    EXPECT_EQ(calls(), 1);
    // A failed measurement is not cached: the next request tries again.
    EXPECT_EQ(await(service.lufs(noise)), std::nullopt);
    EXPECT_EQ(calls(), 2);
    // A run that fails prints a summary of zeros; that is no measurement.
    const QString broken = song(QStringLiteral("broken.mp3"), 0.0);
    ASSERT_TRUE(write(broken + QStringLiteral(".fail"), "1"));
    EXPECT_EQ(await(service.lufs(broken)), std::nullopt);
    EXPECT_EQ(calls(), 3);

    // With spotdl gone from the tools folder nothing is measured; the unchanged call count shows
    // ffmpeg never ran.
    QFile::remove(tools + QStringLiteral("/spotdl"));
    EXPECT_EQ(await(service.lufs(song(QStringLiteral("b.mp3"), -10))), std::nullopt);
    EXPECT_EQ(calls(), 3);
}

TEST_F(LoudnessTest, MeasurementsAreCachedAndWrittenAfterTheDelay)
{
    LoudnessService service{homeStore(), tools};
    // A short save delay lets the test see the cache reach the store soon.
    service.setSaveDelay(50ms);
    const QString path = song(QStringLiteral("c.flac"), -11.5);
    EXPECT_EQ(await(service.lufs(path)), -11.5);
    EXPECT_EQ(await(service.lufs(path)), -11.5);
    EXPECT_EQ(calls(), 1);
    ASSERT_TRUE(spinUntil([this] { return homeStore().contains(PrefKeys::loudnessCache); }));
    // The stored cache is a JSON object from file path to loudness.
    const auto stored = QJsonDocument::fromJson(homeStore().find(PrefKeys::loudnessCache)->toUtf8()).object();
    EXPECT_EQ(stored.value(path).toDouble(), -11.5);

    // The next run reads the stored cache.
    LoudnessService nextRun{homeStore(), tools};
    EXPECT_EQ(await(nextRun.lufs(path)), -11.5);
    EXPECT_EQ(calls(), 1);

    // A broken stored cache is empty as a whole.
    homeStore().set(PrefKeys::loudnessCache, QStringLiteral("{\"%1\":-11.5,\"x\":\"loud\"}").arg(path));
    LoudnessService brokenRun{homeStore(), tools};
    EXPECT_EQ(await(brokenRun.lufs(path)), -11.5);
    EXPECT_EQ(calls(), 2);
}

TEST_F(LoudnessTest, ParallelRequestsShareOneMeasurement)
{
    storeRecent({-16});
    LoudnessService service{homeStore(), tools};
    const QString path = song(QStringLiteral("shared.mp3"), -10);
    std::optional<double> other;
    // This request starts before the other is awaited, so both wait on the same measurement.
    auto second = [&]() -> QCoro::Task<> {
        auto computing = service.factorFor(path);
        other = co_await std::move(computing);
    };
    auto running = second();
    const double factor = await(service.factorFor(path));
    ASSERT_TRUE(spinUntil([&] { return other.has_value(); }));
    EXPECT_EQ(*other, factor);
    EXPECT_EQ(calls(), 1);
    // A song at -10 against a history of -16 gets a 6 dB cut, and the shared run adds -10 to the
    // history once.
    EXPECT_EQ(service.recent(), (QList<double>{-16, -10})); // the song joined the history once
}

TEST_F(LoudnessTest, TimedOutMeasurementEndsItsProcess)
{
    LoudnessService service{homeStore(), tools};
    const QString path = song(QStringLiteral("slow.mp3"), -10);
    // The .sleep marker makes the fake record its pid and sleep 30 s, far past either timeout.
    ASSERT_TRUE(write(path + QStringLiteral(".sleep"), "1"));
    // A starved machine can take longer than the timeout only to start the script: then it is
    // ended before it records its pid, and the measurement runs again with a longer one.
    for (auto timeout : {300ms, 3000ms}) {
        service.setMeasureTimeout(timeout);
        EXPECT_EQ(await(service.lufs(path)), std::nullopt);
        if (QFile::exists(path + QStringLiteral(".pid")))
            break;
    }
    QFile pidFile(path + QStringLiteral(".pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    // Signal 0 only checks that the process exists, so a failing kill means the timed-out run was
    // ended.
    EXPECT_TRUE(spinUntil([&] { return ::kill(pid, 0) != 0; }, 3000)) << "ffmpeg still runs";
    // A timed-out measurement leaves nothing in the cache.
    EXPECT_FALSE(homeStore().contains(PrefKeys::loudnessCache));
}

TEST_F(LoudnessTest, RealFfmpegMeasuresAGeneratedTone)
{
    QFile::remove(tools + QStringLiteral("/ffmpeg"));
    // The real ffmpeg is linked in place of the fake, and spotdl stays so measuring is allowed.
    ASSERT_TRUE(QFile::link(AudioFiles::ffmpeg(), tools + QStringLiteral("/ffmpeg")));
    const QString path = homeFile(QStringLiteral("tone.flac"));
    ASSERT_TRUE(AudioFiles::writeTone(path, 3.0, -20.0));
    LoudnessService service{homeStore(), tools};
    // A real measurement can be slow, so the wait allows 60 s.
    const auto lufs = await(service.lufs(path), 60000);
    ASSERT_TRUE(lufs.has_value());
    // ffmpeg's sine peaks at 1/8 (-18 dBFS); 20 dB lower its mean square gives about -41.8 LUFS.
    EXPECT_NEAR(*lufs, -41.8, 1.0);
}

} // namespace
