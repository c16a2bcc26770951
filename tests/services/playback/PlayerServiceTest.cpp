/*
 * Drives PlayerService through the fixture by moving the fake engine's position with at() and the
 * hand-set clockMs, then reads back counts, the queue, published positions and the preferences
 * store. Each setter is a coroutine that the tests await, so stored values can be checked straight
 * after it. Play counts and listening time follow position updates alone, while the publish pace
 * also needs clockMs, so those tests advance both together. makeService() rebuilds the service
 * over the same home store to show what a restart reads back, and FullDisk makes store writes
 * throw so each setting can be seen falling back to the stored value.
 */
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

#include "PlayerTestBase.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/FullDisk.h"

using namespace std::chrono_literals;
using tavix::test::await;

namespace {

// Adds nothing: every test uses the fixture's fake engine, clock and helpers as they are.
class PlayerServiceTest : public PlayerTestBase {};

TEST_F(PlayerServiceTest, PlayIsCountedAtHalfTheSongAtMostThirtySeconds)
{
    // The threshold is half the duration capped at 30 s, and 30 s when the duration is unknown
    // (0): 40 s gives 20 s, and 300 s gives 30 s.
    struct Case {
        const char* id;
        Micros duration;
        Micros threshold;
    };
    const Case cases[] = {{"short", 40s, 20s}, {"long", 300s, 30s}, {"unknown", 0s, 30s}};
    SettingsService settings = homeSettings();
    for (const auto& c : cases) {
        play(remote(QString::fromUtf8(c.id)), c.duration);
        // One millisecond before the threshold the song must not count yet; at the threshold it
        // counts once and becomes the newest history entry.
        at(c.threshold - 1ms);
        EXPECT_EQ(settings.statistics().getPlayCounts().value(c.id), 0) << c.id;
        at(c.threshold);
        EXPECT_EQ(settings.statistics().getPlayCounts().value(c.id), 1) << c.id;
        EXPECT_EQ(settings.statistics().getHistoryIds().value(0), QString(c.id));
        // Passing the threshold again in the same play must not count a second time.
        at(c.threshold + 5s);
        EXPECT_EQ(settings.statistics().getPlayCounts().value(c.id), 1) << c.id;
    }
}

TEST_F(PlayerServiceTest, ReplayFromTheStartCountsAgainPausingDoesNot)
{
    SettingsService settings = homeSettings();
    play(remote(QStringLiteral("song")), 200s);
    // Pausing and resuming after the count continues the same play, so at 32 s the count is still
    // 1.
    at(31s);
    fake->setPlaying(false);
    fake->setPlaying(true);
    at(32s);
    EXPECT_EQ(settings.statistics().getPlayCounts().value("song"), 1);
    // Going back to 1 s starts the song over, so passing 30 s again counts a second play.
    at(1s);
    at(31s);
    EXPECT_EQ(settings.statistics().getPlayCounts().value("song"), 2);
}

TEST_F(PlayerServiceTest, ListeningTimeSkipsJumpsAndIsHandedOverOnSongChange)
{
    play(remote(QStringLiteral("a")), 200s);
    // Each of the fifty 500 ms steps adds its gap: 50 x 500 = 25000 ms.
    for (int i = 1; i <= 50; ++i)
        at(Micros(i * 500'000));
    EXPECT_EQ(service->pendingListeningMs(), 25000);
    at(35s); // a seek forward of 10 s
    at(35500ms);
    // The 10 s jump adds nothing and the next 500 ms step adds its gap: 25000 + 500 = 25500.
    EXPECT_EQ(service->pendingListeningMs(), 25500);
    fake->setPlaying(false);
    at(36s); // paused: nothing
    EXPECT_EQ(service->pendingListeningMs(), 25500);

    SettingsService settings = homeSettings();
    // The stored listening stats are serialised before and after the song change, which shows
    // whether the pending time was written.
    const QByteArray before = QJsonDocument(settings.statistics().getListeningStats().toJson()).toJson();
    play(remote("b"), 200s);
    at(500ms); // the first value of the new song hands the old one's time over
    EXPECT_EQ(service->pendingListeningMs(), 0);
    const QByteArray after = QJsonDocument(settings.statistics().getListeningStats().toJson()).toJson();
    EXPECT_NE(before, after);
    // The handed-over 25500 ms appears unchanged in the stored JSON.
    EXPECT_TRUE(after.contains("25500")) << after.toStdString();
}

TEST_F(PlayerServiceTest, PositionIsPublishedAtTheQualityPace)
{
    QList<qint64> published;
    // A value is recorded only when it differs from the last one, so repeated progress signals for
    // the same millisecond count once.
    QObject::connect(service.get(), &PlayerService::progress, [&] {
        if (published.isEmpty() || published.last() != service->publishedPosition().count() / 1000)
            published.append(service->publishedPosition().count() / 1000);
    });
    play(remote(QStringLiteral("a")), 200s);
    // Drops whatever play() published, so only the paced steps below are compared.
    published.clear();
    for (int ms = 100; ms <= 1000; ms += 100) {
        clockMs += 100;
        at(Micros(ms * 1000));
    }
    // With the clock moving 100 ms per step, a publish needs more than 200 ms since the last one,
    // so values come out three steps apart: 100, 400, 700, 1000.
    EXPECT_EQ(published, (QList<qint64>{100, 400, 700, 1000}));

    // A jump over 2 s shows at once.
    clockMs += 10;
    // Only 10 ms after the last publish, a 5 s jump is shown without waiting for the pace.
    at(6s);
    EXPECT_EQ(published.last(), 6000);

    // High quality: every 100 ms; hidden window: once a second.
    service->setQualitySource([] { return PerfQuality::high; });
    published.clear();
    for (int i = 1; i <= 3; ++i) {
        clockMs += 100;
        at(6s + Micros(i * 100'000));
    }
    EXPECT_EQ(published.size(), 3);
    // With the window hidden the pace is one second: 20 steps of 100 ms span 2 s and give two
    // values.
    service->setWindowVisible(false);
    published.clear();
    for (int i = 1; i <= 20; ++i) {
        clockMs += 100;
        at(6300ms + Micros(i * 100'000));
    }
    EXPECT_EQ(published.size(), 2);
    // With the flag set to true, low and balanced quality give 500 ms and 250 ms.
    EXPECT_EQ(PlayerService::publishInterval(PerfQuality::low, true), 500ms);
    EXPECT_EQ(PlayerService::publishInterval(PerfQuality::balanced, true), 250ms);
}

TEST_F(PlayerServiceTest, SpeedStepsAndTheStoredSpeed)
{
    // Each asked speed goes to the nearest 0.05 step within 0.5 to 2.0: 0.974 is 0.024 from 0.95
    // and 0.026 from 1.0, so it gives 0.95. A value halfway between steps, such as 1.025, goes up.
    // The store keeps the stepped value.
    const std::pair<double, double> steps[] = {{1.234, 1.25}, {3, 2.0}, {0.1, 0.5}, {1.025, 1.05}, {0.974, 0.95}};
    for (const auto& [asked, got] : steps) {
        await(service->setSpeed(asked));
        EXPECT_DOUBLE_EQ(service->speed(), got) << asked;
        EXPECT_DOUBLE_EQ(*homeStore().find(PrefKeys::playSpeed), got);
    }
    // A stored speed between steps is taken as it is when the service restarts and is passed to
    // the engine without rounding.
    homeStore().set(PrefKeys::playSpeed, 1.234);
    makeService();
    EXPECT_DOUBLE_EQ(service->speed(), 1.234);
    EXPECT_DOUBLE_EQ(fake->speed(), 1.234);
}

TEST_F(PlayerServiceTest, StoredSettingsAreRestored)
{
    auto& prefs = homeStore();
    prefs.set(PrefKeys::playerVolume, 0.4);
    // The crossfade is written by key name as an integer, and 30 is held to 12 s in both the
    // service and the handler.
    prefs.setInt(PrefKeys::crossfadeSeconds.name, 30);
    prefs.set(PrefKeys::playRepeat, 0);
    prefs.set(PrefKeys::playShuffle, true);
    prefs.set(PrefKeys::smartQueue, true);
    makeService();
    EXPECT_DOUBLE_EQ(service->volume(), 0.4);
    EXPECT_EQ(service->fadeSeconds(), 12);
    EXPECT_EQ(handler->crossfade(), 12s);
    // A stored repeat of 0 reads as off, and the out-of-range 7 below falls back to all.
    EXPECT_EQ(service->repeat(), PlayRepeat::off);
    EXPECT_TRUE(service->shuffle());
    EXPECT_TRUE(service->smartQueue());
    // Normalize was never stored, so it comes up off.
    EXPECT_FALSE(service->normalize());

    prefs.set(PrefKeys::playRepeat, 7);
    makeService();
    EXPECT_EQ(service->repeat(), PlayRepeat::all);
}

TEST_F(PlayerServiceTest, CycleRepeatSavesModes)
{
    // A fresh service starts at all, so cycling runs one, off, all. Each step stores the mode's
    // integer, and the stored shuffle stays false.
    const PlayRepeat order[] = {PlayRepeat::one, PlayRepeat::off, PlayRepeat::all};
    for (PlayRepeat expected : order) {
        await(service->cycleRepeat());
        EXPECT_EQ(service->repeat(), expected);
        EXPECT_EQ(homeStore().find(PrefKeys::playRepeat), qint64(expected));
        EXPECT_EQ(homeStore().find(PrefKeys::playShuffle), false);
    }
    await(service->setShuffle(true));
    EXPECT_EQ(homeStore().find(PrefKeys::playShuffle), true);
}

TEST_F(PlayerServiceTest, MissingLocalFilesMoveTheStartForward)
{
    const QList<LocalSong> five{local(QStringLiteral("l0")), local(QStringLiteral("l1")),
        local(QStringLiteral("l2"), false), local(QStringLiteral("l3"), false), local(QStringLiteral("l4"))};
    // Starting at index 2, l2 and l3 have no file, so playback moves forward to l4 and the missing
    // songs are left out of the queue.
    await(service->playLocalSongs(five, 2));
    ASSERT_TRUE(service->currentSong());
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("l4"));
    EXPECT_EQ(queueIds(), (QStringList{QStringLiteral("l0"), QStringLiteral("l1"), QStringLiteral("l4")}));

    makeService();
    const QList<LocalSong> tail{local(QStringLiteral("m0")), local(QStringLiteral("m1")),
        local(QStringLiteral("m2"), false), local(QStringLiteral("m3"), false), local(QStringLiteral("m4"), false)};
    // From index 2 on every file is missing, so nothing plays and the engine gets no command at
    // all.
    await(service->playLocalSongs(tail, 2));
    EXPECT_FALSE(service->currentSong());
    EXPECT_TRUE(fake->log.isEmpty()) << fake->log.join(QStringLiteral(", ")).toStdString();
    // An index equal to the list size also plays nothing.
    await(service->playLocalSongs(tail, 5));
    EXPECT_FALSE(service->currentSong());
}

TEST_F(PlayerServiceTest, PlaySongOutsideTheListGoesFirst)
{
    const QList<Song> list{remote(QStringLiteral("a")), remote(QStringLiteral("b"))};
    // A song that is not in the list goes in front of it and plays first.
    await(service->playSong(remote(QStringLiteral("x")), list));
    EXPECT_EQ(queueIds(), (QStringList{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("x"));

    // A local song whose file is missing is dropped, so playback falls back to the start of the
    // list.
    const Song gone = PlayerService::localSongs({local(QStringLiteral("gone"), false)}).first();
    await(service->playSong(gone, list));
    EXPECT_EQ(queueIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("a"));
}

// A list long enough for its files to be checked on a worker plays as a short one does.
TEST_F(PlayerServiceTest, PlaySongOfALongListKeepsThePlayableSongsAroundTheChosenOne)
{
    // The list is gone1, then checkOnLoadFrom remote songs, then gone2 and here.
    QList<Song> list = PlayerService::localSongs({local(QStringLiteral("gone1"), false)});
    for (int i = 0; i < int(PlayerService::checkOnLoadFrom); ++i)
        list.append(remote(QStringLiteral("r%1").arg(i)));
    list.append(PlayerService::localSongs({local(QStringLiteral("gone2"), false), local(QStringLiteral("here"))}));
    const Song gone = PlayerService::localSongs({local(QStringLiteral("gone3"), false)}).first();
    struct Case {
        const char* name;
        Song chosen;
        QString current;
        QString first; // of the queue
    };
    // list[500] is r499 because gone1 sits at index 0. A missing chosen song, whether in the list
    // or not, falls back to r0, the first playable one.
    const Case cases[] = {
        {"a song of the list", list[500], QStringLiteral("r499"), QStringLiteral("r0")},
        {"a local song of the list", list.last(), QStringLiteral("here"), QStringLiteral("r0")},
        {"a song outside the list", remote(QStringLiteral("x")), QStringLiteral("x"), QStringLiteral("x")},
        {"a song that cannot play", gone, QStringLiteral("r0"), QStringLiteral("r0")},
        {"a song of the list that cannot play", list[0], QStringLiteral("r0"), QStringLiteral("r0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(service->playSong(c.chosen, list));
        const QStringList ids = queueIds();
        ASSERT_TRUE(service->currentSong());
        EXPECT_EQ(service->currentSong()->id, c.current);
        EXPECT_EQ(ids.value(0), c.first);
        // The queue keeps every remote song plus here and drops both missing songs; a chosen song
        // from outside the list adds one entry in front.
        EXPECT_EQ(ids.size(), int(PlayerService::checkOnLoadFrom) + 1 + (c.first == QStringLiteral("x") ? 1 : 0));
        EXPECT_FALSE(ids.contains(QStringLiteral("gone1")) || ids.contains(QStringLiteral("gone2")));
    }
}

TEST_F(PlayerServiceTest, SmartQueueExtendsAQueueAboutToEnd)
{
    QList<LocalSong> library;
    // Twenty files spread over four bands, five songs each, give the smart queue a library to draw
    // from.
    for (int i = 0; i < 20; ++i)
        library.append(local(QStringLiteral("lib%1").arg(i), true, QStringLiteral("Band%1").arg(i % 4)));
    homeSettings().records().saveLocalSongs(library);
    const QList<Song> three = PlayerService::localSongs(library.mid(0, 3));

    await(service->playSong(three[0], three));
    // Turning the smart queue on while two entries still follow leaves the queue unchanged.
    await(service->setSmartQueue(true));
    EXPECT_EQ(service->queue().size(), 3); // two entries still follow

    // From the second song only one entry follows, so ten new songs extend the queue to 13. The
    // extension arrives later, so the test spins until it appears.
    await(service->playSong(three[1], three));
    ASSERT_TRUE(tavix::test::spinUntil([&] { return service->queue().size() == 13; }));
    const QStringList ids = queueIds();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 13); // nothing already queued
    EXPECT_TRUE(homeStore().find(PrefKeys::smartQueue).value_or(false));
}

TEST_F(PlayerServiceTest, SongRadioQueuesTheSeedAndThirtyPicks)
{
    QList<LocalSong> library;
    for (int i = 0; i < 40; ++i)
        library.append(local(QStringLiteral("r%1").arg(i)));
    homeSettings().records().saveLocalSongs(library);
    // The seed comes from the saved library. The radio queues it first, adds thirty distinct picks
    // from the other 39 songs and turns the smart queue on.
    await(service->startRadio(PlayerService::localSongs({library[5]}).first()));
    ASSERT_EQ(service->queue().size(), 31);
    const QStringList ids = queueIds();
    EXPECT_EQ(ids.first(), QStringLiteral("r5"));
    const QStringList picks = ids.mid(1);
    EXPECT_EQ(QSet<QString>(picks.begin(), picks.end()).size(), 30); // thirty different songs
    EXPECT_FALSE(picks.contains(QStringLiteral("r5")));              // the seed is not picked again
    EXPECT_TRUE(service->smartQueue());
}

TEST_F(PlayerServiceTest, SleepTimerFadesOverTheLastTenSecondsThenPauses)
{
    play(remote(QStringLiteral("a")), 600s);
    const qint64 start = clockMs;
    // The timer ends 60 s after the clock value taken at the start, and the fade covers its last
    // 10 s.
    service->setSleepTimer(60s);
    ASSERT_TRUE(service->sleepEndsAt());
    clockMs = start + 50'000;
    await(service->sleepTick());
    EXPECT_DOUBLE_EQ(fake->volume(), 1.0);
    // With five of the ten fade seconds left the volume is 5 / 10 = 0.5; at 59 s one second is
    // left, which gives 0.1.
    clockMs = start + 55'000;
    await(service->sleepTick());
    EXPECT_NEAR(fake->volume(), 0.5, 1e-9);
    clockMs = start + 59'000;
    await(service->sleepTick());
    EXPECT_NEAR(fake->volume(), 0.1, 1e-9);
    // When the timer ends it clears, playback pauses and the volume returns to 1.0 for the next
    // play.
    clockMs = start + 60'000;
    await(service->sleepTick());
    EXPECT_FALSE(service->sleepEndsAt());
    EXPECT_FALSE(fake->playing());
    EXPECT_DOUBLE_EQ(fake->volume(), 1.0);

    // End of song and the timer exclude each other.
    service->setSleepTimer(10min);
    // Choosing end of song clears a running timer, and setting a timer clears end of song.
    service->setSleepAtEndOfSong();
    EXPECT_FALSE(service->sleepEndsAt());
    EXPECT_TRUE(service->sleepAtEndOfSong());
    service->setSleepTimer(10min);
    EXPECT_FALSE(service->sleepAtEndOfSong());
    service->cancelSleepTimer();
    EXPECT_FALSE(service->sleepEndsAt());
}

TEST_F(PlayerServiceTest, VolumeIsClampedAndStored)
{
    // Values above 1.0 are clamped to 1.0, and a value in range reaches both the store and the
    // engine.
    await(service->setVolume(1.7));
    EXPECT_DOUBLE_EQ(service->volume(), 1.0);
    await(service->setVolume(0.3));
    EXPECT_DOUBLE_EQ(*homeStore().find(PrefKeys::playerVolume), 0.3);
    EXPECT_DOUBLE_EQ(fake->volume(), 0.3);
}

// A setting the store cannot keep is not kept in the player either: the error reaches the
// caller and the player, its engine and everything that reads them show the stored value.
TEST_F(PlayerServiceTest, ASettingThatCannotBeStoredGoesBackToTheStoredOne)
{
    // Known values are stored first so that each failed change has something to fall back to.
    await(service->setVolume(0.3));
    await(service->setSpeed(1.5));
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> change;
        std::function<bool()> showsStored;
    };
    // Each case pairs a change that the full disk makes fail with a check that the player shows
    // the stored value again; repeat starts at all and the crossfade at 0.
    const Case cases[] = {
        {"volume", [&] { return service->setVolume(0.9); },
            [&] { return service->volume() == 0.3 && fake->volume() == 0.3; }},
        {"speed", [&] { return service->setSpeed(0.75); },
            [&] { return service->speed() == 1.5 && fake->speed() == 1.5; }},
        {"shuffle", [&] { return service->setShuffle(true); }, [&] { return !service->shuffle(); }},
        {"repeat", [&] { return service->cycleRepeat(); }, [&] { return service->repeat() == PlayRepeat::all; }},
        {"crossfade", [&] { return service->setFadeSeconds(6); }, [&] { return service->fadeSeconds() == 0; }},
        {"normalize", [&] { return service->setNormalize(true); }, [&] { return !service->normalize(); }},
        {"smart queue", [&] { return service->setSmartQueue(true); }, [&] { return !service->smartQueue(); }},
    };
    for (const Case& c : cases) {
        int announced = 0;
        const QMetaObject::Connection counting =
            QObject::connect(service.get(), &PlayerService::changed, [&] { ++announced; });
        {
            // While the FullDisk object lives the store cannot write, so each setter throws
            // PreferencesError.
            const tavix::test::FullDisk full(0);
            EXPECT_THROW(await(c.change()), PreferencesError) << c.name;
        }
        QObject::disconnect(counting);
        EXPECT_TRUE(c.showsStored()) << c.name;
        // At least one changed signal must go out so that readers pick up the restored value.
        EXPECT_GE(announced, 1) << c.name;
    }
    // The stored volume is still the value set before the failing cases.
    EXPECT_DOUBLE_EQ(*homeStore().find(PrefKeys::playerVolume), 0.3);
}

} // namespace

namespace {

// Each setting tells its own change once, before the one change signal, and a write of the
// value it has tells nothing; one that cannot be stored tells the stored value again.
TEST_F(PlayerServiceTest, EachSettingHasItsOwnChangeSignal)
{
    QList<QString> heard;
    // Each named signal appends its name. The changed handler adds a bar only after a name, so a
    // bar shows that changed followed that setting's own signal.
    auto record = [&](const char* name) { return [&heard, name] { heard.append(QString::fromLatin1(name)); }; };
    QObject::connect(service.get(), &PlayerService::speedChanged, record("speed"));
    QObject::connect(service.get(), &PlayerService::volumeChanged, record("volume"));
    QObject::connect(service.get(), &PlayerService::fadeSecondsChanged, record("fade"));
    QObject::connect(service.get(), &PlayerService::normalizeChanged, record("normalize"));
    QObject::connect(service.get(), &PlayerService::smartQueueChanged, record("smart"));
    QObject::connect(service.get(), &PlayerService::changed, [&] {
        if (!heard.isEmpty() && heard.last() != QLatin1String("|"))
            heard.append(QStringLiteral("|"));
    });

    await(service->setSpeed(1.5));
    // Writing the same value a second time must add nothing to heard.
    await(service->setSpeed(1.5));
    await(service->setFadeSeconds(4));
    await(service->setFadeSeconds(4));
    await(service->setSmartQueue(true));
    await(service->setSmartQueue(true));
    await(service->setVolume(0.5));
    EXPECT_EQ(heard, QStringList({"speed", "|", "fade", "|", "smart", "|", "volume", "|"}));
    EXPECT_DOUBLE_EQ(service->speed(), 1.5);

    heard.clear();
    {
        const tavix::test::FullDisk full(0);
        // A failed write still announces smart and then changed once, carrying the stored value
        // true.
        EXPECT_THROW(await(service->setSmartQueue(false)), PreferencesError);
    }
    EXPECT_EQ(heard, QStringList({"smart", "|"}));
    EXPECT_TRUE(service->smartQueue());
}

} // namespace
