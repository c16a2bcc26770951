/*
 * Checks the text mpvFilter builds from an on/off flag and ten band gains, and checks that
 * AudioFilterCheck::refusal accepts the chains the engine can build and names the filter or graph
 * it cannot. The helpers build the expected text: gainsOf pads the gains, band writes one
 * equalizer stage, graph wraps the stages in the float-planar format and a lavfi chain, and preset
 * reads gains from EqualizerService's presets.
 */
#include <gtest/gtest.h>

#include "services/engine/AudioFilterCheck.h"
#include "services/engine/MpvFilter.h"
#include "services/playback/EqualizerService.h"

namespace {

// Pads the given leading gains with zeros up to ten, one per band of f[] in FilterText. A list of
// ten or more is left as it is. For example, gainsOf({-3}) gives -3 and nine zeros, so only the 31
// Hz band shows in the expected graph.
QList<double> gainsOf(std::initializer_list<double> head)
{
    QList<double> g(head);
    while (g.size() < 10)
        g.append(0.0);
    return g;
}

// The gain is given as text, so the expected string holds exactly the one-decimal form, such as
// "-3.0", rather than what a double would print.
QString band(int f, const char* g)
{
    return QStringLiteral("equalizer=f=%1:t=o:w=1:g=%2").arg(f).arg(g);
}

QString graph(const QStringList& bands)
{
    return "format=format=floatp,lavfi=[" + bands.join(",") + "]";
}

// Gives an empty list when no preset has that name.
QList<double> preset(const QString& name)
{
    for (const auto& [n, g] : EqualizerService::presets())
        if (n == name)
            return QList<double>(g.begin(), g.end());
    return {};
}

} // namespace

TEST(MpvFilter, FilterText)
{
    const int f[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    struct Case {
        bool enabled;
        QList<double> gains;
        QString expected;
    };
    QStringList bass{band(31, "3.5"), band(62, "2.5"), band(125, "1.5"), band(250, "-0.5"), band(500, "-2.5")};
    // Bands 5 to 9 (1000 Hz up to 16000 Hz) all expect -3.5.
    for (int i = 5; i < 10; ++i)
        bass.append(band(f[i], "-3.5"));
    QStringList treble;
    for (int i = 0; i < 5; ++i)
        treble.append(band(f[i], "-3.5"));
    treble << band(1000, "-2.5") << band(2000, "-0.5") << band(4000, "1.5") << band(8000, "2.5") << band(16000, "3.5");
    QStringList halves{band(31, "0.3")};
    for (int i = 1; i < 10; ++i)
        halves.append(band(f[i], "-0.3"));
    // An empty expected string means no filter at all. That happens when the equalizer is off or
    // when every gain rounds to zero.
    const Case cases[] = {
        {false, preset("bass"), ""},
        {true, preset("flat"), ""},
        {true, gainsOf({0.06}), ""},                      // every band ends within 0.05 of zero
        {true, gainsOf({-3}), graph({band(31, "-3.0")})}, // no pre-gain without a boost
        {true, preset("bass"), graph(bass)},
        {true, preset("treble"), graph(treble)},
        {true, gainsOf({0.5}), graph(halves)}, // 0.25 and -0.25 round away from zero
        // The exact value decides: 0.35 and 0.15 lie just below their halves.
        {true, gainsOf({-0.35, -0.15, -3.75, -12}),
            graph({band(31, "-0.3"), band(62, "-0.1"), band(125, "-3.8"), band(250, "-12.0")})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mpvFilter(c.enabled, c.gains), c.expected) << c.expected.toStdString();
}

// The check asks the engine's own libavfilter: a chain with a filter it lacks, or options a
// filter refuses, is named; the equalizer's chains and mpv's own filters pass.
TEST(AudioFilterCheckTest, NamesWhatTheEngineCannotBuild)
{
    struct Case {
        QString chain;
        std::optional<QString> refusal;
    };
    // A nullopt refusal marks a chain the engine accepts. For a filter it lacks, the message names
    // the filter. For options a filter refuses, it quotes the graph from inside lavfi=[...].
    const Case cases[] = {
        {mpvFilter(true, {0, 0, 0, 0, 0, 1, 3, 5, 6, 7}), std::nullopt},
        {QStringLiteral("format=format=floatp,lavfi=[equalizer=f=1000:t=o:w=1:g=3]"), std::nullopt},
        {QStringLiteral("scaletempo2,@eq:lavfi=graph=[volume=0.5]"), std::nullopt},
        {QStringLiteral("format=format=floatp,lavfi=[tavixnosuchfilter=f=1000]"),
            QStringLiteral("the engine has no audio filter \"tavixnosuchfilter\"")},
        {QStringLiteral("tavixnosuchfilter=f=1"),
            QStringLiteral("the engine has no audio filter \"tavixnosuchfilter\"")},
        {QStringLiteral("lavfi=[equalizer=f=31:t=o:w=1:gX=3]"),
            QStringLiteral("the engine cannot build the audio filter graph equalizer=f=31:t=o:w=1:gX=3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioFilterCheck::refusal(c.chain), c.refusal) << c.chain.toStdString();
}
