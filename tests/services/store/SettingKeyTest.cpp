/*
 * Checks how PreferencesStore reads and writes values through typed SettingKey objects, each with
 * a name, a default and, for numbers, an optional range. get gives the default when nothing is
 * stored or the stored value is of another kind, and find gives an empty optional in those cases.
 * Numbers are clamped both when written through a key and when a raw out-of-range value is read.
 * The last tests cover watch callbacks, which fire only when the value as read really changes and
 * stop with their context object, and the single SettingNotifier kept for each name.
 */
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

namespace {

const SettingKey<bool> flag{QStringLiteral("test_flag"), true};
// Range 0 to 10 inclusive: a raw 40 reads as 10 and a raw -4 reads as 0 in ANumberStaysInItsRange.
const SettingKey<qint64> count{QStringLiteral("test_count"), 3, {{0, 10}}};
// A NaN written through this key has no nearer end, so it reads back as the default 0.5.
const SettingKey<double> ratio{QStringLiteral("test_ratio"), 0.5, {{0.0, 1.0}}};
const SettingKey<QString> word{QStringLiteral("test_word"), QStringLiteral("hello")};
const SettingKey<QStringList> words{QStringLiteral("test_words"), {QStringLiteral("a"), QStringLiteral("b")}};

} // namespace

class SettingKeyTest : public TempHomeTest {
protected:
    // Built for each test from a file under that test's home, and shared with the raw setters the
    // tests call by name.
    PreferencesStore store{homeFile(QStringLiteral("prefs.sqlite"))};
};

TEST_F(SettingKeyTest, UnsetOrAnotherKindReadsAsTheDefault)
{
    EXPECT_EQ(store.get(flag), true);
    EXPECT_EQ(store.get(count), 3);
    EXPECT_EQ(store.get(ratio), 0.5);
    EXPECT_EQ(store.get(word), QStringLiteral("hello"));
    EXPECT_EQ(store.get(words), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(store.find(flag).has_value());

    // Each stored as a kind that is not its own; a whole double is not an integer and back.
    store.setString(flag.name, QStringLiteral("false"));
    // 7.0 is a whole number, yet a stored double does not satisfy the integer key, so get(count)
    // still gives 3.
    store.setDouble(count.name, 7.0);
    store.setInt(ratio.name, 1);
    store.setBool(word.name, false);
    // A comma-joined string is not split into a list, so the list key keeps its default.
    store.setString(words.name, QStringLiteral("a,b"));
    EXPECT_EQ(store.get(flag), true);
    EXPECT_EQ(store.get(count), 3);
    EXPECT_EQ(store.get(ratio), 0.5);
    EXPECT_EQ(store.get(word), QStringLiteral("hello"));
    EXPECT_EQ(store.get(words), words.defaultValue);
    EXPECT_FALSE(store.find(count).has_value());
    EXPECT_FALSE(store.find(ratio).has_value());

    // A write replaces the other kind with the key's own.
    store.set(flag, false);
    // Once the stored kind matches, find(flag) holds false instead of being empty.
    store.set(count, 7);
    EXPECT_EQ(store.find(flag), false);
    // Reading the raw integer by name shows that the typed set stored an integer, not the double
    // left by setDouble above.
    EXPECT_EQ(store.getInt(count.name), 7);
}

TEST_F(SettingKeyTest, ANumberStaysInItsRange)
{
    struct Case {
        double written;
        double read;
    };
    // 1.5 clamps to the top 1.0, -0.2 clamps to the bottom 0.0, and NaN falls back to the default
    // 0.5.
    const Case cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-0.2, 0.0}, {std::nan(""), 0.5}};
    for (const Case& c : cases) {
        store.set(ratio, c.written);
        EXPECT_EQ(store.get(ratio), c.read) << c.written;
        // The raw double read by name matches, so the clamp is applied before storing and not only
        // when reading.
        EXPECT_EQ(store.getDouble(ratio.name), c.read) << c.written;
    }
    // A value stored out of range (by an older build) reads as the nearer end.
    store.setInt(count.name, 40);
    // setInt by name skips the key's range, so this 10 comes from find clamping the stored 40 as
    // it reads.
    EXPECT_EQ(store.find(count), 10);
    store.setInt(count.name, -4);
    EXPECT_EQ(store.get(count), 0);
}

// Files written before the keys were typed read the same: each name and kind as stored then.
TEST_F(SettingKeyTest, StoredNamesAndKindsAreTheOlderOnes)
{
    // Raw setters with literal names, so each PrefKeys key below must use exactly this name and
    // kind to read the value.
    store.setBool(QStringLiteral("close_to_tray"), false);
    store.setBool(QStringLiteral("onboarding_done_v2"), true);
    store.setInt(QStringLiteral("crossfade_seconds"), 5);
    store.setDouble(QStringLiteral("player_volume"), 0.25);
    store.setDouble(QStringLiteral("play_speed"), 1.5);
    store.setString(QStringLiteral("app_language"), QStringLiteral("fr"));
    store.setString(QStringLiteral("active_profile"), QStringLiteral("profile_2"));
    EXPECT_FALSE(store.get(PrefKeys::closeToTray));
    EXPECT_TRUE(store.get(PrefKeys::onboardingDone));
    EXPECT_EQ(store.get(PrefKeys::crossfadeSeconds), 5);
    EXPECT_EQ(store.get(PrefKeys::playerVolume), 0.25);
    EXPECT_EQ(store.get(PrefKeys::playSpeed), 1.5);
    EXPECT_EQ(store.get(PrefKeys::appLanguage), QStringLiteral("fr"));
    EXPECT_EQ(store.get(PrefKeys::activeProfile), QStringLiteral("profile_2"));
    // Neither key was written, so these show their defaults: media keys on, smart queue off.
    EXPECT_TRUE(store.get(PrefKeys::mediaKeys));
    EXPECT_FALSE(store.get(PrefKeys::smartQueue));
}

TEST_F(SettingKeyTest, AWatchHearsEachRealChangeOnce)
{
    QObject context;
    QList<bool> heard;
    store.watch<bool>(flag, &context, [&](bool on) { heard.append(on); });
    int otherKey = 0;
    // A watch on another key; it must stay silent while only flag changes.
    store.watch<QString>(word, &context, [&](const QString&) { ++otherKey; });

    store.set(flag, false);
    store.set(flag, false); // the same value
    store.set(flag, true);
    // Written as the default it already read as, then as another kind that reads as it too.
    store.remove(flag.name);
    store.set(flag, true);
    store.setString(flag.name, QStringLiteral("x"));
    // Of the steps since the last heard change, only this write and the final remove change what
    // flag reads as: false, then the default true again.
    store.setBool(flag.name, false);
    store.remove(flag.name); // back to the default
    // The first set gives false and the third gives true; the repeated false, the remove, set true
    // and the string write all leave it reading true.
    EXPECT_EQ(heard, QList<bool>({false, true, false, true}));
    EXPECT_EQ(otherKey, 0);
}

TEST_F(SettingKeyTest, AWatchEndsWithItsContextAndEachWatchKeepsItsOwnLastValue)
{
    auto context = std::make_unique<QObject>();
    int early = 0;
    store.watch<qint64>(count, context.get(), [&](qint64) { ++early; });
    // 3 becomes 4, so the early watch is called once.
    store.set(count, 4);
    QObject late;
    QList<qint64> heard;
    // This watch starts when the value is already 4 and takes 4 as its own last value.
    store.watch<qint64>(count, &late, [&](qint64 v) { heard.append(v); });
    context.reset();
    // Equal to the late watch's last value, so it is not called; the early watch's context is
    // already destroyed.
    store.set(count, 4);
    // 99 is clamped to 10 before the late watch hears it; the early count stays at 1.
    store.set(count, 99);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(heard, QList<qint64>({10}));
}

TEST_F(SettingKeyTest, TheNotifierOfAKeyIsOneAndTellsEveryChange)
{
    // notifier returns a reference to one object per name, so asking twice gives the same address.
    SettingNotifier& notifier = store.notifier(word.name);
    EXPECT_EQ(&notifier, &store.notifier(word.name));
    QSignalSpy told(&notifier, &SettingNotifier::changed);
    store.set(word, QStringLiteral("x"));
    store.set(word, QStringLiteral("x"));
    // Writes a different key, which does not reach word's notifier.
    store.set(words, {});
    store.remove(word.name);
    // Two emissions: the first set to "x" and the remove back to the default; the repeated set is
    // not a change.
    EXPECT_EQ(told.count(), 2);
}
