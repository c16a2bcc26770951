/*
 * Checks how ListeningSummary turns one year's stored listening map into totals, ranked songs and
 * artists, and twelve monthly totals. It also checks the helpers for time texts, year lists, bar
 * heights and month labels. The last test runs ListeningSummaryScreen over stats written through
 * SettingsService, with a fixed clock. The song helper builds a stored entry with keys t, a, ms
 * and n, so times can be given in whole minutes.
 */
#include <QJsonArray>
#include <QPushButton>
#include <QLabel>
#include <gtest/gtest.h>

#include "screens/home/HomeClock.h"
#include "screens/summary/ListeningSummary.h"
#include "screens/summary/ListeningSummaryScreen.h"
#include "services/store/PrefKeys.h"
#include "support/TempHome.h"

namespace {

using namespace tavix::test;

// Minutes become milliseconds, e.g. 40 minutes is 2,400,000 ms.
QJsonObject song(const char* title, const char* artist, double minutes, int plays)
{
    return QJsonObject{{QStringLiteral("t"), QString::fromUtf8(title)},
        {QStringLiteral("a"), QString::fromUtf8(artist)}, {QStringLiteral("ms"), minutes * 60000},
        {QStringLiteral("n"), plays}};
}

TEST(ListeningSummaryTest, SongsAndArtistsAreRankedByTime)
{
    // Entries 5 and 6 are malformed. The string entry is skipped. The map holding only ms still
    // counts as a one-minute song with no plays, titled "?" with an empty artist, which makes five
    // songs and 2+9+1+1 = 13 plays.
    const QJsonObject year{
        {QStringLiteral("ms"), 5000000.9},
        {QStringLiteral("songs"),
            QJsonObject{
                {QStringLiteral("1"), song("Few plays", "A & B", 40, 2)},
                {QStringLiteral("2"), song("Many plays", "Foo", 40, 9)},
                {QStringLiteral("3"), song("Long", "Foo", 50, 1)},
                {QStringLiteral("4"), song("Quiet", "foo", 5, 1)},
                {QStringLiteral("5"), QJsonValue(QStringLiteral("not a map"))},
                {QStringLiteral("6"), QJsonObject{{QStringLiteral("ms"), 60000}}},
            }},
    };
    const ListeningSummary s = ListeningSummary::fromYear(year);
    EXPECT_EQ(s.totalMs, 5000000); // whole numbers truncate
    EXPECT_EQ(s.songCount, 5);
    EXPECT_EQ(s.totalPlays, 13);
    ASSERT_EQ(s.topSongs.size(), 5);
    EXPECT_EQ(s.topSongs[0].title, QStringLiteral("Long"));
    EXPECT_EQ(s.topSongs[1].title, QStringLiteral("Many plays")); // 40 minutes each: more plays first
    EXPECT_EQ(s.topSongs[2].title, QStringLiteral("Few plays"));
    EXPECT_EQ(s.topSongs[4].title, QStringLiteral("?"));
    EXPECT_EQ(s.topSongs[4].artist, QStringLiteral(""));
    // Artists merge across case: Foo's 40 + 50 minutes plus foo's 5 give 95. "A & B" gives two
    // artists. The nameless entry adds none, so there are three in all.
    ASSERT_EQ(s.topArtists.size(), 3);
    EXPECT_EQ(s.topArtists[0].artist, QStringLiteral("Foo")); // the spelling of its most listened song
    EXPECT_EQ(s.topArtists[0].ms, qint64(95) * 60000);
    EXPECT_EQ(s.topArtists[1].ms, qint64(40) * 60000); // A and B both get the song's time
    EXPECT_EQ(s.topArtists[2].ms, qint64(40) * 60000);
    // With no months key, every month stays zero.
    for (qint64 month : s.months)
        EXPECT_EQ(month, 0);
}

TEST(ListeningSummaryTest, MonthsNeedExactlyTwelveValues)
{
    // Eleven values are rejected as a whole, so month 0 stays 0. With twelve, each value
    // truncates, e.g. 11 × 1000.7 = 11007.7 becomes 11007.
    QJsonArray eleven, twelve;
    for (int i = 0; i < 11; ++i)
        eleven.append(1000);
    for (int i = 0; i < 12; ++i)
        twelve.append(i * 1000.7);
    const ListeningSummary bad = ListeningSummary::fromYear(QJsonObject{{QStringLiteral("months"), eleven}});
    const ListeningSummary good = ListeningSummary::fromYear(QJsonObject{{QStringLiteral("months"), twelve}});
    EXPECT_EQ(bad.months[0], 0);
    EXPECT_EQ(good.months[11], 11007);
    const ListeningSummary none = ListeningSummary::fromYear(std::nullopt);
    EXPECT_EQ(none.totalMs, 0);
    EXPECT_TRUE(none.topSongs.isEmpty());
}

TEST(ListeningSummaryTest, TimeTextsYearsBarsAndMonthLabels)
{
    struct Time {
        qint64 ms;
        const char* key;
        qint64 n;
    };
    // Hours start at exactly 120 minutes and round down. 119 minutes 59.999 s is still 119
    // minutes; 150 minutes is 2 hours.
    for (const Time& t : {Time{119 * 60000 + 59999, "n_minutes", 119}, Time{150 * 60000, "n_hours", 2},
             Time{120 * 60000, "n_hours", 2}, Time{0, "n_minutes", 0}}) {
        EXPECT_EQ(ListeningSummary::timeOf(t.ms).key, QString::fromUtf8(t.key)) << t.ms;
        EXPECT_EQ(ListeningSummary::timeOf(t.ms).n, t.n) << t.ms;
    }
    // The current year leads the list even when the map lacks it. Non-numeric keys are dropped and
    // the rest sorted newest first.
    EXPECT_EQ(ListeningSummary::years(QJsonObject{{QStringLiteral("2026"), 1}}, 2026), QList<int>({2026}));
    EXPECT_EQ(
        ListeningSummary::years(
            QJsonObject{{QStringLiteral("2019"), 1}, {QStringLiteral("x"), 1}, {QStringLiteral("2024"), 1}}, 2026),
        QList<int>({2026, 2024, 2019}));

    // A bar reaches 110 at the year's maximum, with a floor of 2. For example, 50 of 100 gives 55,
    // while 1 of 1000 and an all-zero year both give 2.
    EXPECT_EQ(ListeningSummary::barHeight(0, 0), 2);
    EXPECT_EQ(ListeningSummary::barHeight(50, 100), 55);
    EXPECT_EQ(ListeningSummary::barHeight(1, 1000), 2);
    EXPECT_EQ(ListeningSummary::barHeight(100, 100), 110);

    // Labels are short month names per language. Japanese uses the number with 月, and Chinese
    // follows QLocale's standalone name.
    EXPECT_EQ(ListeningSummary::monthLabel(QStringLiteral("en"), 1), QStringLiteral("Jan"));
    EXPECT_EQ(ListeningSummary::monthLabel(QStringLiteral("en"), 5), QStringLiteral("May"));
    EXPECT_EQ(ListeningSummary::monthLabel(QStringLiteral("ja"), 10), QStringLiteral("10月"));
    EXPECT_EQ(
        ListeningSummary::monthLabel(QStringLiteral("zh"), 12), QLocale(QStringLiteral("zh")).standaloneMonthName(12));
    EXPECT_EQ(ListeningSummary::monthLabel(QStringLiteral("ru"), 1), QString::fromUtf8("янв"));
}

class ListeningSummaryScreenTest : public TempHomeTest {};

TEST_F(ListeningSummaryScreenTest, TheYearMenuOffersEveryYearOnRecord)
{
    // The fixed clock makes 2026 the current year.
    const HomeClock march([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0)); });
    SettingsService settings = homeSettings();
    settings.writeMap(
        PrefKeys::listenStats, QJsonObject{{QStringLiteral("2026"), QJsonObject{{QStringLiteral("ms"), 0}}}});
    {
        ListeningSummaryScreen page(settings, march);
        EXPECT_TRUE(page.loaded());
        EXPECT_FALSE(page.yearButton()->isVisibleTo(&page));
        EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("summaryEmpty"))->text(),
            QStringLiteral("No listening data for this year yet."));
    }
    // 2026 now has three plays but no time, and 2025 has 150 minutes but no plays.
    settings.writeMap(PrefKeys::listenStats,
        QJsonObject{
            {QStringLiteral("2026"),
                QJsonObject{{QStringLiteral("n"), 1},
                    {QStringLiteral("songs"), QJsonObject{{QStringLiteral("a"), song("T", "A", 0, 3)}}}}},
            {QStringLiteral("2025"), QJsonObject{{QStringLiteral("ms"), 150 * 60000}}},
        });
    ListeningSummaryScreen page(settings, march);
    EXPECT_EQ(page.years(), QList<int>({2026, 2025}));
    EXPECT_TRUE(page.yearButton()->isVisibleTo(&page));
    // Plays without time still show the summary.
    ASSERT_NE(page.findChild<QLabel*>(QStringLiteral("summaryTotal")), nullptr);
    EXPECT_EQ(page.summary().totalPlays, 3);
    // Choosing a year recomputes the summary and relabels the button.
    page.selectYear(2025);
    EXPECT_EQ(page.yearButton()->text(), QStringLiteral("2025"));
    EXPECT_EQ(page.summary().totalMs, 150 * 60000);
}

} // namespace
