/*
 * Tests the statistics part of SettingsService: play counts, play history, listening time, search
 * history and the alarm, each held as JSON under a profile-suffixed key. The tests write raw
 * values through homeStore to see how broken or odd stored shapes are read, then read back through
 * readMap, the getters or the raw store to check what was written. ListeningStats is also used on
 * its own, to place plays on each side of a year boundary without waiting on the clock.
 */
#include <QDateTime>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "models/json/JsonRead.h"
#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "support/TempHome.h"

namespace {

// Numbers from from to to inclusive, as text; numbered(1, 3) gives "1", "2", "3".
QStringList numbered(int from, int to)
{
    QStringList ids;
    for (int i = from; i <= to; ++i)
        ids.append(QString::number(i));
    return ids;
}

// The per-month millisecond array of one year's object.
QJsonArray months(const QJsonObject& year)
{
    return year.value(QStringLiteral("months")).toArray();
}
} // namespace

class StatisticsTest : public tavix::test::TempHomeTest {
protected:
    SettingsService settings = homeSettings();
    // Id, title and artist; the listening tests read the title and artist back from the stored
    // entry.
    const Song song{QStringLiteral("s1"), QStringLiteral("Title"), QStringLiteral("Artist")};
};

TEST_F(StatisticsTest, PlayCounts)
{
    // Taken before the play, so the stored time t can be checked as not earlier.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    settings.statistics().recordPlay("s1");
    QJsonObject entry = settings.readMap(PrefKeys::playCounts).value("s1").toObject();
    // Each entry keeps a count n and a last-played time t in milliseconds since the epoch.
    EXPECT_EQ(entry.value("n").toInteger(), 1);
    const qint64 first = entry.value("t").toInteger();
    EXPECT_GE(first, before);
    settings.statistics().recordPlay("s1");
    entry = settings.readMap(PrefKeys::playCounts).value("s1").toObject();
    EXPECT_EQ(entry.value("n").toInteger(), 2);
    EXPECT_GE(entry.value("t").toInteger(), first);

    homeStore().set(homeSettings().key(PrefKeys::playCounts),
        R"({"a":{"n":3.7,"t":1},"b":"x","c":{"t":1},"d":{"n":null},"e":{"n":"4"}})");
    EXPECT_EQ(settings.statistics().getPlayCounts(), (QHash<QString, qint64>{{"a", 3}}));
    settings.statistics().recordPlay("b"); // a broken entry starts again at 1
    EXPECT_EQ(settings.statistics().getPlayCounts().value("b"), 1);
}

TEST_F(StatisticsTest, HistoryIsBoundedAndWithoutRepeats)
{
    settings.statistics().recordHistory("x");
    EXPECT_EQ(settings.statistics().getHistoryIds(), QStringList{"x"});

    // Ten ids; the newest sits at index 0.
    homeStore().set(homeSettings().key(PrefKeys::playHistory), numbered(1, 10));
    settings.statistics().recordHistory("6"); // at position 5
    // The repeat moves to the front instead of appearing twice, so the size stays 10.
    EXPECT_EQ(settings.statistics().getHistoryIds().mid(0, 3), (QStringList{"6", "1", "2"}));
    EXPECT_EQ(settings.statistics().getHistoryIds().size(), 10);

    homeStore().set(homeSettings().key(PrefKeys::playHistory), numbered(1, 200));
    // With 200 stored, adding one pushes out the oldest, "200", so the list stays at 200 and ends
    // at "199".
    settings.statistics().recordHistory("new");
    const QStringList all = settings.statistics().getHistoryIds();
    ASSERT_EQ(all.size(), 200);
    EXPECT_EQ(all.first(), "new");
    EXPECT_EQ(all.last(), "199");
    // The argument caps how many are taken from the front; fewer come back when fewer are stored.
    EXPECT_EQ(settings.statistics().getHistoryIds(20), all.mid(0, 20));
    homeStore().set(homeSettings().key(PrefKeys::playHistory), numbered(1, 3));
    EXPECT_EQ(settings.statistics().getHistoryIds(20).size(), 3);
}

TEST_F(StatisticsTest, ListeningTimeAndPlays)
{
    settings.statistics().addListening(song); // nothing to add: nothing written
    EXPECT_FALSE(homeStore().contains(homeSettings().key(PrefKeys::listenStats)));

    const QDate today = QDate::currentDate();
    // The zero-length play with the flag counts one play; the 900 ms without it adds time but no
    // play.
    settings.statistics().addListening(song, 0, true);
    settings.statistics().addListening(song, 900);
    settings.statistics().addListening(Song{"s2", "Other", "B"}, 100);
    const QJsonObject year = settings.statistics().getListeningStats().year(today.year());
    const QJsonObject entry = year.value("songs").toObject().value("s1").toObject();
    EXPECT_EQ(entry.value("n").toInteger(), 1);
    EXPECT_EQ(entry.value("ms").toInteger(), 900);
    EXPECT_EQ(entry.value("t").toString(), "Title");
    EXPECT_EQ(entry.value("a").toString(), "Artist");
    // 900 ms of s1 plus 100 ms of s2, all in the slot for the current month.
    EXPECT_EQ(year.value("ms").toInteger(), 1000);
    EXPECT_EQ(months(year).size(), 12);
    EXPECT_EQ(months(year).at(today.month() - 1).toInteger(), 1000);
}

TEST_F(StatisticsTest, ABrokenStoredShapeDropsTheUpdate)
{
    const QString year = QString::number(QDate::currentDate().year());
    // Each stored year has a bad shape: too few months, a total as text, a count as text. The
    // update is dropped and the stored text stays exactly as it was.
    for (const QString& stored : {
             QString(QStringLiteral(R"({"%1":{"ms":5,"months":[1,2,3]}})")).arg(year),
             QString(QStringLiteral(R"({"%1":{"ms":"5","months":[0,0,0,0,0,0,0,0,0,0,0,0]}})")).arg(year),
             QString(QStringLiteral(R"({"%1":{"songs":{"s1":{"n":"two"}}}})")).arg(year),
         }) {
        homeStore().set(homeSettings().key(PrefKeys::listenStats), stored);
        settings.statistics().addListening(song, 500, true);
        EXPECT_EQ(homeStore().find(homeSettings().key(PrefKeys::listenStats)), stored);
    }
    homeStore().set(homeSettings().key(PrefKeys::listenStats), "[1]"); // not an object: read as empty
    settings.statistics().addListening(song, 500);
    // The non-object is replaced by a fresh object holding only the current year.
    EXPECT_EQ(settings.statistics().getListeningStats().toJson().keys(), QStringList{year});
}

TEST_F(StatisticsTest, ListeningAcrossAYearBoundary)
{
    ListeningStats stats;
    // Starts 30 seconds before the year ends; all 30000 ms and the play go to that year.
    stats.add(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)), QStringLiteral("s1"), QStringLiteral("T"),
        QStringLiteral("A"), 30000, true);
    // Ten seconds in the next year, not counted as a play; its title replaces the one in the new
    // year's entry.
    stats.add(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 10)), QStringLiteral("s1"), QStringLiteral("T2"),
        QStringLiteral("A"), 10000, false);

    const QJsonObject old = stats.year(2026);
    EXPECT_EQ(old.value(QStringLiteral("ms")).toInteger(), 30000);
    EXPECT_EQ(months(old).at(11).toInteger(), 30000);
    const QJsonObject fresh = stats.year(2027);
    EXPECT_EQ(fresh.value(QStringLiteral("ms")).toInteger(), 10000);
    // The first month holds the 10000 ms; the other eleven are zero.
    QJsonArray expected{10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(months(fresh), expected);
    const QJsonObject entry = fresh.value(QStringLiteral("songs")).toObject().value(QStringLiteral("s1")).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("n")).toInteger(), 0); // the play was counted in the old year
    EXPECT_EQ(entry.value(QStringLiteral("t")).toString(), QStringLiteral("T2"));
    EXPECT_EQ(old.value(QStringLiteral("songs"))
                  .toObject()
                  .value(QStringLiteral("s1"))
                  .toObject()
                  .value(QStringLiteral("n"))
                  .toInteger(),
        1);
}

TEST_F(StatisticsTest, SearchHistory)
{
    struct Step {
        const char* add;
        QStringList expected;
    };
    // Queries are trimmed, the one-letter query is not stored, the newest comes first, and a
    // repeat that differs only in case replaces the older entry with its own spelling.
    const Step steps[] = {
        {"  a  ", {}},
        {" Daft Punk ", {QStringLiteral("Daft Punk")}},
        {"queen", {QStringLiteral("queen"), QStringLiteral("Daft Punk")}},
        {"DAFT punk", {QStringLiteral("DAFT punk"), QStringLiteral("queen")}},
    };
    for (const Step& s : steps) {
        settings.statistics().addSearchQuery(s.add);
        EXPECT_EQ(settings.statistics().getSearchHistory(), s.expected) << s.add;
    }
    // Ten more queries push out the two from before, as the history keeps ten.
    for (int i = 1; i <= 10; ++i)
        settings.statistics().addSearchQuery(QString("query %1").arg(i));
    const QStringList ten = settings.statistics().getSearchHistory();
    ASSERT_EQ(ten.size(), 10);
    EXPECT_EQ(ten.first(), QStringLiteral("query 10"));
    EXPECT_EQ(ten.last(), QStringLiteral("query 1")); // the two oldest fell out

    // Removing matches case exactly, unlike adding, so this removes nothing.
    settings.statistics().removeSearchQuery("QUERY 5");
    EXPECT_EQ(settings.statistics().getSearchHistory(), ten);
    settings.statistics().removeSearchQuery("query 5");
    EXPECT_EQ(settings.statistics().getSearchHistory().size(), 9);
    settings.statistics().clearSearchHistory();
    // Clearing deletes the key instead of storing an empty list.
    EXPECT_FALSE(homeStore().contains(homeSettings().key(PrefKeys::searchHistory)));
}

TEST_F(StatisticsTest, AlarmDefaultsAndStoredMembers)
{
    // Defaults with nothing stored: off, 8:00, days 1 to 7, no playlist.
    const AlarmSettings none = settings.statistics().getAlarm();
    EXPECT_FALSE(none.enabled());
    EXPECT_EQ(none.hour(), 8);
    EXPECT_EQ(none.minute(), 0);
    EXPECT_EQ(none.days(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(none.playlistId(), QStringLiteral(""));

    // Missing members take their defaults and an unknown member is kept.
    homeStore().set(homeSettings().key(PrefKeys::alarm), R"({"enabled":true,"extra":"kept"})");
    const AlarmSettings stored = settings.statistics().getAlarm();
    EXPECT_TRUE(stored.enabled());
    EXPECT_EQ(stored.hour(), 8);
    EXPECT_EQ(stored.toJsonObject().value(QStringLiteral("extra")).toString(), QStringLiteral("kept"));

    // patched replaces the given members; the stored text has the known members in a fixed order,
    // then the extra one.
    settings.statistics().setAlarm(stored.patched({{"hour", 6}, {"days", QJsonArray{1, 5}}}));
    EXPECT_EQ(homeStore().find(homeSettings().key(PrefKeys::alarm)),
        R"({"enabled":true,"hour":6,"minute":0,"days":[1,5],"playlistId":"","extra":"kept"})");
    homeStore().set(homeSettings().key(PrefKeys::alarm), R"({"hour":"six"})");
    // A member of the wrong type throws JsonFormatError instead of falling back to the default.
    EXPECT_THROW(settings.statistics().getAlarm().hour(), JsonFormatError);
}
