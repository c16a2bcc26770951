/*
 * Tests the equalizer service against the preferences store and a fake player. Gains, preset and
 * on/off state are kept under eq_gains, eq_preset and eq_enabled and read back by init. Changes
 * out of range are dropped or clamped. An attached handler gets gapless playback at once, while
 * the equalizer filter follows after a pause that gathers quick changes into one.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fakes/FakeAudioPlayer.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::await;
using tavix::test::FakeAudioPlayer;
using tavix::test::spinUntil;

class EqualizerServiceTest : public tavix::test::TempHomeTest {};

TEST_F(EqualizerServiceTest, StoresTheGainsAsShortDecimals)
{
    EqualizerService eq{homeStore()};
    await(eq.init());
    eq.setPreset(QStringLiteral("vocal"));
    // Changing one gain turns the preset into "custom" and switches the equalizer on. Gains are
    // written with one decimal unless more are needed, so -2 becomes "-2.0" while 2.25 stays
    // "2.25".
    eq.setGain(9, 2.25);
    auto& store = homeStore();
    // The store is written after the change, not during it, so the test waits for the key to
    // appear.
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
    // Nine or eleven stored values are ignored as a whole. With ten, an unreadable entry becomes
    // 0, 20 and -20 are clamped to 12 and -12, and spaces around a number are dropped.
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
    // Band indexes outside 0 to 9 and an unknown preset name are dropped without any change
    // signal.
    eq.setGain(10, 3);
    eq.setGain(-1, 3);
    eq.setPreset(QStringLiteral("nope"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(eq.enabled());
    EXPECT_EQ(eq.preset(), QStringLiteral("flat"));

    // 30 dB is clamped to 12, and the change enables the equalizer and marks the preset custom.
    eq.setGain(2, 30);
    EXPECT_TRUE(eq.enabled());
    EXPECT_EQ(eq.preset(), QStringLiteral("custom"));
    EXPECT_EQ(eq.gains().at(2), 12.0);
    eq.setEnabled(false);
    EXPECT_EQ(eq.gains().at(2), 12.0);
    // Turning it off keeps the gains; the two signals come from the accepted gain and the
    // switch-off.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(EqualizerServiceTest, ANewPlayerGetsGaplessAtOnceAndTheFilterLater)
{
    EqualizerService eq{homeStore()};
    await(eq.init());
    auto owned = std::make_unique<FakeAudioPlayer>();
    FakeAudioPlayer& engine = *owned;
    SongAudioHandler handler(std::move(owned));
    eq.attachPlayer(&handler);
    // Gapless is set during attachPlayer itself; the filter comes later, off here since nothing
    // enabled the equalizer.
    EXPECT_EQ(engine.log, QStringList({"gapless on"}));
    EXPECT_EQ(eq.handler(), &handler);
    ASSERT_TRUE(spinUntil([&] { return engine.log.size() == 2; }));
    EXPECT_EQ(engine.log.last(), "equalizer off");

    // Ten quick moves send one filter.
    engine.log.clear();
    for (int i = 0; i < 10; ++i)
        eq.setGain(0, -i);
    // The wait lets the deferred filter go out; only the last value, -9 on band 0, reaches the
    // player.
    spinUntil([] { return false; }, 400);
    EXPECT_EQ(engine.log, QStringList({"equalizer -9 0 0 0 0 0 0 0 0 0"}));
}
