#include <QSignalSpy>
#include <gtest/gtest.h>

#include "services/engine/EnginePlayer.h"
#include "services/playback/EqualizerService.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

// Records every property the equalizer sets, as "name=value".
class RecordingEngine : public EnginePlayer {
public:
    QStringList sets;
    QCoro::Task<> setStringProperty(const QString& name, const QString& value) override
    {
        sets.append(name + QStringLiteral("=") + value);
        co_return;
    }
    std::optional<AudioDevice> audioDevice() const override { return std::nullopt; }
    QList<AudioDevice> audioDevices() const override { return {}; }
    QCoro::Task<> setAudioDevice(const AudioDevice&) override { co_return; }
};

QList<double> gainsOf(std::initializer_list<double> head)
{
    QList<double> g(head);
    while (g.size() < 10)
        g.append(0.0);
    return g;
}

QString band(int f, const char* g)
{
    return QStringLiteral("equalizer=f=%1:t=o:w=1:g=%2").arg(f).arg(QString::fromUtf8(g));
}

QString graph(const QStringList& bands)
{
    return QStringLiteral("format=format=floatp,lavfi=[") + bands.join(QStringLiteral(",")) + QStringLiteral("]");
}

QList<double> preset(const QString& name)
{
    for (const auto& [n, g] : EqualizerService::presets())
        if (n == name)
            return QList<double>(g.begin(), g.end());
    return {};
}

} // namespace

class EqualizerServiceTest : public tavix::test::TempHomeTest {};

TEST_F(EqualizerServiceTest, FilterText)
{
    const int f[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    struct Case {
        bool enabled;
        QList<double> gains;
        QString expected;
    };
    QStringList bass{band(31, "3.5"), band(62, "2.5"), band(125, "1.5"), band(250, "-0.5"), band(500, "-2.5")};
    for (int i = 5; i < 10; ++i)
        bass.append(band(f[i], "-3.5"));
    QStringList treble;
    for (int i = 0; i < 5; ++i)
        treble.append(band(f[i], "-3.5"));
    treble << band(1000, "-2.5") << band(2000, "-0.5") << band(4000, "1.5") << band(8000, "2.5") << band(16000, "3.5");
    QStringList halves{band(31, "0.3")};
    for (int i = 1; i < 10; ++i)
        halves.append(band(f[i], "-0.3"));
    const Case cases[] = {
        {false, preset(QStringLiteral("bass")), QStringLiteral("")},
        {true, preset(QStringLiteral("flat")), QStringLiteral("")},
        {true, gainsOf({0.06}), QStringLiteral("")},      // every band ends within 0.05 of zero
        {true, gainsOf({-3}), graph({band(31, "-3.0")})}, // no pre-gain without a boost
        {true, preset(QStringLiteral("bass")), graph(bass)},
        {true, preset(QStringLiteral("treble")), graph(treble)},
        {true, gainsOf({0.5}), graph(halves)}, // 0.25 and -0.25 round away from zero
        // The exact value decides: 0.35 and 0.15 lie just below their halves.
        {true, gainsOf({-0.35, -0.15, -3.75, -12}),
            graph({band(31, "-0.3"), band(62, "-0.1"), band(125, "-3.8"), band(250, "-12.0")})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnginePlayer::equalizerFilter(c.enabled, c.gains), c.expected) << c.expected.toStdString();
}

TEST_F(EqualizerServiceTest, StoresTheGainsAsShortDecimals)
{
    EqualizerService eq{homeStore()};
    await(eq.init());
    eq.setPreset(QStringLiteral("vocal"));
    eq.setGain(9, 2.25);
    auto& store = homeStore();
    ASSERT_TRUE(spinUntil([&] { return store.contains(QStringLiteral("eq_gains")); }));
    EXPECT_EQ(store.getStringList(QStringLiteral("eq_gains")),
        QStringList({QStringLiteral("-2.0"), QStringLiteral("-2.0"), QStringLiteral("-1.0"), QStringLiteral("1.0"),
            QStringLiteral("4.0"), QStringLiteral("4.0"), QStringLiteral("3.0"), QStringLiteral("1.0"),
            QStringLiteral("0.0"), QStringLiteral("2.25")}));
    EXPECT_EQ(store.getString(QStringLiteral("eq_preset")), QString(QStringLiteral("custom")));
    EXPECT_EQ(store.getBool(QStringLiteral("eq_enabled")), true);

    EqualizerService again{homeStore()};
    await(again.init());
    EXPECT_TRUE(again.enabled());
    EXPECT_EQ(again.preset(), QStringLiteral("custom"));
    EXPECT_EQ(again.gains(), eq.gains());
}

TEST_F(EqualizerServiceTest, LoadingTakesOnlyAListOfTen)
{
    auto& store = homeStore();
    struct Case {
        QStringList stored;
        QList<double> expected;
    };
    const QList<double> zeros(10, 0.0);
    const Case cases[] = {
        {QStringList(9, QStringLiteral("3.0")), zeros},
        {QStringList(11, QStringLiteral("3.0")), zeros},
        {{QStringLiteral("x"), QStringLiteral("20"), QStringLiteral("-20"), QStringLiteral("1.5"), QStringLiteral("0"),
             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral(" 2 ")},
            {0, 12, -12, 1.5, 0, 0, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        store.setStringList(QStringLiteral("eq_gains"), c.stored);
        EqualizerService eq{homeStore()};
        await(eq.init());
        EXPECT_EQ(eq.gains(), c.expected) << c.stored.join(QStringLiteral(",")).toStdString();
    }

    // A wrong kind under a key ends the loading there; the rest keeps its defaults.
    store.setString(QStringLiteral("eq_enabled"), QStringLiteral("yes"));
    store.setString(QStringLiteral("eq_preset"), QStringLiteral("rock"));
    EqualizerService eq{homeStore()};
    await(eq.init());
    EXPECT_FALSE(eq.enabled());
    EXPECT_EQ(eq.preset(), QStringLiteral("flat"));
}

TEST_F(EqualizerServiceTest, ChangesFollowTheirRules)
{
    EqualizerService eq{homeStore()};
    QSignalSpy changed(&eq, &EqualizerService::changed);
    eq.setGain(10, 3);
    eq.setGain(-1, 3);
    eq.setPreset(QStringLiteral("nope"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(eq.enabled());
    EXPECT_EQ(eq.preset(), QStringLiteral("flat"));

    eq.setGain(2, 30);
    EXPECT_TRUE(eq.enabled());
    EXPECT_EQ(eq.preset(), QStringLiteral("custom"));
    EXPECT_EQ(eq.gains().at(2), 12.0);
    eq.setEnabled(false);
    EXPECT_EQ(eq.gains().at(2), 12.0);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(EqualizerServiceTest, ANewEnginePlayerGetsGaplessAtOnceAndTheFilterLater)
{
    EqualizerService eq{homeStore()};
    await(eq.init());
    RecordingEngine engine;
    eq.attachPlayer(&engine);
    EXPECT_EQ(engine.sets, QStringList({QStringLiteral("gapless-audio=yes")}));
    EXPECT_EQ(eq.enginePlayer(), &engine);
    ASSERT_TRUE(spinUntil([&] { return engine.sets.size() == 2; }));
    EXPECT_EQ(engine.sets.last(), QStringLiteral("af="));

    // Ten quick moves send one filter.
    engine.sets.clear();
    for (int i = 0; i < 10; ++i)
        eq.setGain(0, -i);
    spinUntil([] { return false; }, 400);
    EXPECT_EQ(engine.sets, QStringList({QStringLiteral("af=") + graph({band(31, "-9.0")})}));
}
