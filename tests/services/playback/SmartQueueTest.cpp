#include <gtest/gtest.h>

#include "services/playback/DailyMix.h"
#include "services/playback/SmartQueue.h"

namespace {

LocalSong song(const QString& id, const QString& artist, const QString& album = QString())
{
    return LocalSong{id, id, artist, album, QStringLiteral("/m/") + id + QStringLiteral(".mp3")};
}

QStringList ids(const QList<LocalSong>& songs)
{
    QStringList out;
    for (const auto& s : songs)
        out.append(s.id);
    return out;
}

TEST(SmartQueueArtists, SplitsCredits)
{
    EXPECT_EQ(SmartQueue::artists("A & B feat. C"), (QSet<QString>{"a", "b", "c"}));
    EXPECT_EQ(SmartQueue::artists(" One, Two ;Three FT Four"), (QSet<QString>{"one", "two", "three", "four"}));
    EXPECT_EQ(SmartQueue::artists("Fox X Box"), (QSet<QString>{"fox", "box"}));
    EXPECT_EQ(SmartQueue::artists("Foxx"), (QSet<QString>{"foxx"}));
    EXPECT_EQ(SmartQueue::artists("Featuring"), (QSet<QString>{"featuring"}));
    EXPECT_TRUE(SmartQueue::artists("  ").isEmpty());
    EXPECT_EQ(SmartQueue::artistList("B & A").first(), "b");
}

TEST(SmartQueuePoints, Table)
{
    const QSet<QString> seed = SmartQueue::artists("bar");
    const QSet<QString> favorites{"fav"};
    const QHash<QString, qint64> plays{{"p1", 1}, {"p3", 3}, {"p7", 7}, {"p100", 100}, {"p0", 0}};
    struct Case {
        LocalSong song;
        QString album;
        double points;
    };
    const Case cases[] = {
        {song("x", "Foo ft. Bar"), "", 4},
        {song("x", "Foo"), "", 0},
        {song("x", "Foo", " Album "), "album", 2},
        {song("x", "Foo", ""), "", 0}, // a seed without album gives no album points
        {song("fav", "Foo"), "", 2},
        {song("p1", "Foo"), "", 1},
        {song("p3", "Foo"), "", 2},
        {song("p7", "Foo"), "", 3},
        {song("p100", "Foo"), "", 3},
        {song("p0", "Foo"), "", 0},
        {song("fav", "Bar", "Album"), "album", 8},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SmartQueue::points(c.song, seed, c.album, favorites, plays), c.points)
            << c.song.id.toStdString() << " " << c.song.artist.toStdString();
}

TEST(SmartQueuePick, SharedArtistOutranksTheRandomPart)
{
    QList<LocalSong> library;
    for (int i = 0; i < 20; ++i)
        library.append(song(QStringLiteral("o%1").arg(i), "Other"));
    library.append(song("m", "Seed & Friend"));
    for (unsigned seed = 1; seed < 30; ++seed) {
        SmartQueue::Random rnd(seed);
        EXPECT_EQ(ids(SmartQueue::pick({}, {}, library, {}, "", "friend", 1, &rnd)), QStringList{"m"});
    }
}

TEST(SmartQueuePick, ExclusionCountAndSpreading)
{
    const QList<LocalSong> library{song("a1", "A"), song("a2", "A"), song("b1", "B")};
    EXPECT_TRUE(SmartQueue::pick({"a1", "a2", "b1"}, {}, library, {}, "", "A").isEmpty());
    SmartQueue::Random rnd(7);
    const auto all = SmartQueue::pick({}, {}, library, {}, "", "A", 30, &rnd);
    EXPECT_EQ(all.size(), 3);
    // Never two A songs side by side when a B can stand between them.
    EXPECT_EQ(all[1].id, "b1");

    EXPECT_EQ(ids(SmartQueue::spreadArtists(library)), (QStringList{"a1", "b1", "a2"}));
    EXPECT_EQ(ids(SmartQueue::spreadArtists({song("a1", "A"), song("a2", "A")})), (QStringList{"a1", "a2"}));
    EXPECT_EQ(ids(SmartQueue::spreadArtists({song("x", "A & B"), song("y", "b"), song("z", "C")})),
        (QStringList{"x", "z", "y"}));
}

QList<LocalSong> libraryOfArtists(int artists, int songsEach)
{
    QList<LocalSong> library;
    for (int a = 1; a <= artists; ++a)
        for (int s = 0; s < songsEach; ++s)
            library.append(song(QStringLiteral("a%1s%2").arg(a).arg(s), QStringLiteral("Artist%1 & Guest%1").arg(a)));
    return library;
}

TEST(DailyMixBuild, PairsOfTopArtistsThreeMixes)
{
    QList<LocalSong> library = libraryOfArtists(5, 30);
    library.append(song("anon", ""));
    QHash<QString, qint64> plays;
    for (int a = 1; a <= 5; ++a)
        plays.insert(QStringLiteral("a%1s0").arg(a), 100 - a); // artist 1 scores highest
    const QDate day(2027, 3, 3);
    const auto mixes = DailyMix::build({}, {}, library, plays, day);
    ASSERT_EQ(mixes.size(), 3);
    EXPECT_EQ(mixes[0].artists, (QStringList{"Artist1", "Artist2"}));
    EXPECT_EQ(mixes[1].artists, (QStringList{"Artist3", "Artist4"}));
    EXPECT_EQ(mixes[2].artists, (QStringList{"Artist5"}));
    QSet<QString> seen;
    for (const auto& mix : mixes) {
        EXPECT_EQ(mix.number, int(&mix - &mixes[0]) + 1);
        EXPECT_EQ(mix.songs.size(), 25);
        for (const auto& s : mix.songs)
            EXPECT_FALSE(seen.contains(s.id)) << "in two mixes: " << s.id.toStdString();
        for (const auto& s : mix.songs)
            seen.insert(s.id);
    }
    // Two artists: 13 picks each from their own seeds, so both are well represented.
    int first = 0;
    for (const auto& s : mixes[0].songs)
        first += s.artist.startsWith("Artist1") ? 1 : 0;
    EXPECT_GE(first, 12);

    // Same day, same data: the same mixes; another day: another order.
    const auto again = DailyMix::build({}, {}, library, plays, day);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ids(again[i].songs), ids(mixes[i].songs));
    EXPECT_NE(ids(DailyMix::build({}, {}, library, plays, day.addDays(1))[0].songs), ids(mixes[0].songs));
}

TEST(DailyMixBuild, HistoryWeightAsWritten)
{
    // One play for P's song (2 points) against one history entry for H. With the formula as
    // written the newest entry weighs 3 and H leads; the gloss (3h / (h + 1) = 1.5) would put P first.
    const QList<LocalSong> library{song("p", "P"), song("h", "H")};
    const auto mixes = DailyMix::build({}, {"h"}, library, {{"p", 2}}, QDate(2027, 1, 1));
    ASSERT_EQ(mixes.size(), 1);
    EXPECT_EQ(mixes[0].artists, (QStringList{"H", "P"}));

    // Two entries: the older one weighs (1 - 1/3) x 3 = 2, a tie with two plays broken by
    // the first scored key (P, from the library pass).
    const auto two = DailyMix::build({}, {"x", "h"}, library, {{"p", 2}}, QDate(2027, 1, 1));
    EXPECT_EQ(two[0].artists, (QStringList{"P", "H"}));
}

TEST(DailyMixBuild, NothingToBuildFrom)
{
    EXPECT_TRUE(DailyMix::build({}, {}, {}, {}).isEmpty());
    EXPECT_TRUE(DailyMix::build({}, {"gone"}, {song("a", "A")}, {}).isEmpty());
    // Only an artist-less song is scored: no key, no mix.
    EXPECT_TRUE(DailyMix::build({"anon"}, {}, {song("anon", " ")}, {}).isEmpty());
    // A favourite gives its artist a mix.
    const auto mixes = DailyMix::build({"a"}, {}, {song("anon", ""), song("a", "Solo")}, {});
    ASSERT_EQ(mixes.size(), 1);
    EXPECT_EQ(mixes[0].artists, QStringList{"Solo"});
    EXPECT_EQ(mixes[0].songs.size(), 2); // the artist-less song can still be picked
}

} // namespace
