#include <QProcess>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

#include "HostProcess.h"
#include "PrivateDesktop.h"
#include "host/core/visualizer/ComputeBands.h"
#include "support/Await.h"

using namespace tavix;
using channel::Value;
using test::HostProcess;

namespace {

size_t bandOf(double hz, int32_t rate)
{
    for (size_t b = 0; b < host::kBandCount; ++b) {
        const host::BandBins bins = host::bandBins(b, rate);
        if (hz >= bins.loHz && hz < bins.hiHz)
            return b;
    }
    return 0;
}

// A stereo tone played into one sink through pacat.
std::unique_ptr<QProcess> playTone(const test::PrivateDesktop& desktop, const QString& sink, int rate, double hz)
{
    auto pacat = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), desktop.pulseServer());
    pacat->setProcessEnvironment(env);
    pacat->start(QStringLiteral("pacat"),
        {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
            QStringLiteral("--channels=2"), QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--device=") + sink,
            QStringLiteral("--latency-msec=50")});
    if (!pacat->waitForStarted(5000))
        return nullptr;
    QByteArray pcm;
    const int frames = rate * 30; // longer than the test
    pcm.resize(static_cast<qsizetype>(frames) * 2 * 4);
    auto* out = reinterpret_cast<float*>(pcm.data());
    for (int i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    pacat->write(pcm);
    return pacat;
}

struct Bands {
    std::vector<double> v = std::vector<double>(host::kBandCount, 0.0);
    double at(size_t b) const { return v[b]; }
    bool zero() const
    {
        return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
    }
};

Bands readBands(HostProcess& host)
{
    Bands out;
    if (auto r = host.call("visualizerBands"); r && r->result.type() == Value::Type::Float64List)
        out.v = r->result.asFloat64List();
    return out;
}

} // namespace

TEST(HostCapture, TheBandsFollowTheDefaultSinksMonitorNeverTheMicrophone)
{
    test::PrivateDesktop desktop;
    ASSERT_TRUE(desktop.startPulse());
    HostProcess host;
    host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());

    auto speakers = playTone(desktop, QStringLiteral("speakers"), 48000, 1000.0);
    ASSERT_TRUE(speakers);
    host.call("visualizerStart");
    host.call("visualizerStart"); // already running

    // The first data takes a moment; the 1 kHz tone shows, the microphone's 300 Hz does not.
    const size_t tone = bandOf(1000.0, 48000);
    const size_t mic = bandOf(300.0, 48000);
    Bands b;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            b = readBands(host);
            return b.at(tone) > 0.6;
        },
        20000));
    EXPECT_LT(b.at(mic), b.at(tone) - 0.2); // taking the microphone would show the reverse

    // Another default sink: the capture follows it (silent there) while the tone goes on where it
    // was (the server moves unpinned streams to the new default: put it back).
    desktop.run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
    const QString inputs = desktop.run(
        QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    for (const QString& line : inputs.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        desktop.run(QStringLiteral("pactl"),
            {QStringLiteral("move-sink-input"), line.section(QLatin1Char('\t'), 0, 0), QStringLiteral("speakers")});
    ASSERT_TRUE(test::spinUntil(
        [&] {
            b = readBands(host);
            return b.zero();
        },
        20000))
        << b.at(tone);
    // ... and shows what plays there.
    auto headphones = playTone(desktop, QStringLiteral("headphones"), 44100, 3000.0);
    ASSERT_TRUE(headphones);
    const size_t high = bandOf(3000.0, 44100);
    ASSERT_TRUE(test::spinUntil([&] { return readBands(host).at(high) > 0.6; }, 20000));

    // A suspended sink delivers nothing: the levels drop, and stopping does not hang.
    desktop.run(
        QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("headphones"), QStringLiteral("1")});
    ASSERT_TRUE(test::spinUntil([&] { return readBands(host).zero(); }, 20000));
    auto stopped = host.call("visualizerStop");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->kind, channel::Reply::Kind::Success);
    EXPECT_TRUE(readBands(host).zero());

    speakers->kill();
    headphones->kill();
    speakers->waitForFinished(3000);
    headphones->waitForFinished(3000);
}
