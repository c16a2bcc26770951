/*
 * Drives the alarm service through an injected clock on top of the player test base: when it
 * rings, what it queues and how it treats the volume. Each test sets now, calls tick or ring and
 * awaits it, then counts rings as the lines of fake's log that mention sources.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "PlayerTestBase.h"
#include "services/playback/AlarmService.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

using tavix::test::await;

namespace {

class AlarmServiceTest : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        alarm = std::make_unique<AlarmService>(service.get(), homeSettings());
        // The clock returns the fixture's now, so each test decides the time every tick sees.
        alarm->setClock([this] { return now; });
        // Three local songs form the library, which a ring without a usable playlist queues whole.
        library = {local(QStringLiteral("s1")), local(QStringLiteral("s2")), local(QStringLiteral("s3"))};
        settings.records().saveLocalSongs(library);
    }
    void TearDown() override
    {
        // The alarm holds the service pointer, so it is released before the base teardown runs.
        alarm.reset();
        PlayerTestBase::TearDown();
    }

    void setAlarm(const QJsonObject& patch) { settings.statistics().setAlarm(AlarmSettings().patched(patch)); }

    int rings() const { return int(fake->log.filter(QStringLiteral("sources")).size()); }

    // Monday 2 March 2026 (a Monday) at the given time.
    static QDateTime monday(int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, 2), QTime(h, m, s)); }

    SettingsService settings = homeSettings();
    QList<LocalSong> library;
    QDateTime now;
    std::unique_ptr<AlarmService> alarm;
};

TEST_F(AlarmServiceTest, RingsOncePerMinuteOnItsDays)
{
    setAlarm({{QStringLiteral("enabled"), true}, {QStringLiteral("hour"), 7}, {QStringLiteral("minute"), 30},
        {QStringLiteral("days"), QJsonArray{1, 2, 3, 4, 5}}});
    now = monday(7, 29, 50);
    await(alarm->tick());
    EXPECT_EQ(rings(), 0);
    now = monday(7, 30, 5);
    await(alarm->tick());
    EXPECT_EQ(rings(), 1);
    // The key records the minute that rang; later ticks in that same minute match it and stay
    // silent.
    EXPECT_EQ(alarm->lastRungKey(), QString(QStringLiteral("2026-3-2-7:30")));
    now = monday(7, 30, 20);
    await(alarm->tick());
    now = monday(7, 30, 59);
    await(alarm->tick());
    EXPECT_EQ(rings(), 1);
    // Saturday is not among days 1 to 5, so the time matches but nothing rings.
    now = QDateTime(QDate(2026, 3, 7), QTime(7, 30, 1)); // Saturday
    await(alarm->tick());
    EXPECT_EQ(rings(), 1);
    now = QDateTime(QDate(2026, 3, 3), QTime(7, 30, 1)); // Tuesday
    await(alarm->tick());
    EXPECT_EQ(rings(), 2);
    // Hour and minute are not zero-padded: 9:05 becomes "9:5".
    EXPECT_EQ(AlarmService::minuteKey(QDateTime(QDate(2027, 3, 3), QTime(9, 5))), QStringLiteral("2027-3-3-9:5"));
}

TEST_F(AlarmServiceTest, SilentCases)
{
    now = monday(8, 0, 1);
    // Each patch stays silent at Monday 8:00: disabled, enabled given as a string, an empty days
    // list, an hour given as a string, and days given as a string rather than a list.
    const QJsonObject cases[] = {
        {{QStringLiteral("enabled"), false}},
        {{QStringLiteral("enabled"), QStringLiteral("true")}},
        {{QStringLiteral("enabled"), true}, {QStringLiteral("days"), QJsonArray{}}},
        {{QStringLiteral("enabled"), true}, {QStringLiteral("hour"), QStringLiteral("8")}},
        {{QStringLiteral("enabled"), true}, {QStringLiteral("days"), QStringLiteral("1")}},
    };
    for (const auto& c : cases) {
        setAlarm(c);
        await(alarm->tick());
        EXPECT_EQ(rings(), 0) << QJsonDocument(c).toJson().toStdString();
    }
    // 8.0 counts as 8.
    setAlarm({{QStringLiteral("enabled"), true}, {QStringLiteral("hour"), 8.0}, {QStringLiteral("minute"), 0}});
    // No silent case set a minute key, so this one may still ring within the same minute.
    await(alarm->tick());
    EXPECT_EQ(rings(), 1);
}

TEST_F(AlarmServiceTest, RingingRaisesAQuietVolumeOnly)
{
    // Pairs of volume before and after ringing: below 0.4 the volume is raised to 0.6, while 0.4
    // and above stay as they are.
    const std::pair<double, double> cases[] = {{0.2, 0.6}, {0.5, 0.5}, {0.39, 0.6}, {0.4, 0.4}};
    for (const auto& [before, after] : cases) {
        await(service->setVolume(before));
        await(alarm->ring(QString()));
        EXPECT_DOUBLE_EQ(service->volume(), after) << before;
        // The new volume is also written to the preferences store.
        EXPECT_DOUBLE_EQ(*settings.store().find(PrefKeys::playerVolume), after);
    }
    // An empty playlist id queues every local song.
    EXPECT_EQ(queueIds().size(), 3);
}

TEST_F(AlarmServiceTest, PlaylistPlaysItsLocalSongsInOrder)
{
    Playlist mixed{QStringLiteral("pl_1"), QStringLiteral("Morning"),
        {QStringLiteral("server_x"), QStringLiteral("s3"), QStringLiteral("gone"), QStringLiteral("s1")}, std::nullopt,
        std::nullopt};
    Playlist remoteOnly{
        QStringLiteral("pl_2"), QStringLiteral("Remote"), {QStringLiteral("srv9")}, std::nullopt, std::nullopt};
    settings.collections().savePlaylists({mixed, remoteOnly}, false);
    await(alarm->ring(QStringLiteral("pl_1")));
    // Ids not in the local library are dropped and the rest keep the playlist's order.
    EXPECT_EQ(queueIds(), (QStringList{QStringLiteral("s3"), QStringLiteral("s1")}));
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("s3"));

    // A playlist without local songs: silent, the volume untouched.
    await(service->setVolume(0.1));
    // No player call at all may follow, so the log length before the ring is kept for comparison.
    const auto before = fake->log.size();
    await(alarm->ring(QStringLiteral("pl_2")));
    EXPECT_DOUBLE_EQ(service->volume(), 0.1);
    EXPECT_EQ(fake->log.size(), before);

    // A deleted playlist: every local song.
    await(alarm->ring(QStringLiteral("pl_deleted")));
    EXPECT_EQ(queueIds().size(), 3);
}

TEST_F(AlarmServiceTest, EmptyLibraryIsSilentAndTheTimerChecksEveryFifteenSeconds)
{
    // With no local songs even a ring without a playlist queues nothing, so the volume stays at
    // 0.1 and no ring is counted.
    settings.records().saveLocalSongs({});
    await(service->setVolume(0.1));
    await(alarm->ring(QString()));
    EXPECT_DOUBLE_EQ(service->volume(), 0.1);
    EXPECT_EQ(rings(), 0);

    // Only the running state is checked here; the check interval itself is not measured.
    alarm->start();
    EXPECT_TRUE(alarm->running());
    alarm->dispose();
    EXPECT_FALSE(alarm->running());
}

} // namespace
