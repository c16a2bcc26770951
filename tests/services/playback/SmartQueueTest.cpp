/*
 * Checks SmartQueue and DailyMix on in-memory LocalSong lists, with no player or store involved.
 * Credit lines are split into lowercased artist names, and each candidate song is scored against a
 * seed. Picks use a seeded Random so runs repeat, and songs are reordered so that one artist does
 * not follow itself. DailyMix::build groups the top-scored artists into numbered mixes, and the
 * order of songs depends on the day passed in.
 */
#include <gtest/gtest.h>

#include "services/playback/DailyMix.h"
#include "services/playback/SmartQueue.h"
#include "support/SongRecords.h"

namespace {

// Builds a LocalSong with only the id, artist and album set; the album defaults to empty.
LocalSong song(const QString& id, const QString& artist, const QString& album = QString())
{
    return tavix::test::localSong(id, {.artist = artist, .album = album});
}

QStringList ids(const QList<LocalSong>& songs)
{
    QStringList out;
    for (const auto& s : songs)
        out.append(s.id);
    return out;
}

// Credits split at &, feat., commas, semicolons, ft and a standalone x, case-insensitively, and
// names are trimmed and lowercased. An x inside a word or a lone featuring stays a name, and a
// blank credit gives no names.
TEST(SmartQueueArtists, SplitsCredits)
{
    EXPECT_EQ(SmartQueue::artists(QStringLiteral("A & B feat. C")),
        (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(SmartQueue::artists(QStringLiteral(" One, Two ;Three FT Four")),
        (QSet<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}));
    EXPECT_EQ(SmartQueue::artists(QStringLiteral("Fox X Box")),
        (QSet<QString>{QStringLiteral("fox"), QStringLiteral("box")}));
    EXPECT_EQ(SmartQueue::artists(QStringLiteral("Foxx")), (QSet<QString>{QStringLiteral("foxx")}));
    EXPECT_EQ(SmartQueue::artists(QStringLiteral("Featuring")), (QSet<QString>{QStringLiteral("featuring")}));
    EXPECT_TRUE(SmartQueue::artists(QStringLiteral("  ")).isEmpty());
    // artistList keeps credit order, so its first name is the first credited artist.
    EXPECT_EQ(SmartQueue::artistList(QStringLiteral("B & A")).first(), QStringLiteral("b"));
}

TEST(SmartQueuePoints, Table)
{
    const QSet<QString> seed = SmartQueue::artists(QStringLiteral("bar"));
    const QSet<QString> favorites{QStringLiteral("fav")};
    const QHash<QString, qint64> plays{{QStringLiteral("p1"), 1}, {QStringLiteral("p3"), 3}, {QStringLiteral("p7"), 7},
        {QStringLiteral("p100"), 100}, {QStringLiteral("p0"), 0}};
    struct Case {
        LocalSong song;
        QString album;
        double points;
    };
    // Points add up: a shared artist gives 4, the same album 2 after trimming and lowercasing, and
    // a favourite 2. One, three and seven plays give 1, 2 and 3, and 100 plays still give 3. The
    // last case is 4 + 2 + 2 = 8.
    const Case cases[] = {
        {song(QStringLiteral("x"), QStringLiteral("Foo ft. Bar")), QStringLiteral(""), 4},
        {song(QStringLiteral("x"), QStringLiteral("Foo")), QStringLiteral(""), 0},
        {song(QStringLiteral("x"), QStringLiteral("Foo"), QStringLiteral(" Album ")), QStringLiteral("album"), 2},
        {song(QStringLiteral("x"), QStringLiteral("Foo"), QStringLiteral("")), QStringLiteral(""),
            0}, // a seed without album gives no album points
        {song(QStringLiteral("fav"), QStringLiteral("Foo")), QStringLiteral(""), 2},
        {song(QStringLiteral("p1"), QStringLiteral("Foo")), QStringLiteral(""), 1},
        {song(QStringLiteral("p3"), QStringLiteral("Foo")), QStringLiteral(""), 2},
        {song(QStringLiteral("p7"), QStringLiteral("Foo")), QStringLiteral(""), 3},
        {song(QStringLiteral("p100"), QStringLiteral("Foo")), QStringLiteral(""), 3},
        {song(QStringLiteral("p0"), QStringLiteral("Foo")), QStringLiteral(""), 0},
        {song(QStringLiteral("fav"), QStringLiteral("Bar"), QStringLiteral("Album")), QStringLiteral("album"), 8},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SmartQueue::points(c.song, seed, c.album, favorites, plays), c.points)
            << c.song.id.toStdString() << " " << c.song.artist.toStdString();
}

TEST(SmartQueuePick, SharedArtistOutranksTheRandomPart)
{
    QList<LocalSong> library;
    for (int i = 0; i < 20; ++i)
        library.append(song(QStringLiteral("o%1").arg(i), QStringLiteral("Other")));
    library.append(song(QStringLiteral("m"), QStringLiteral("Seed & Friend")));
    // For each of the 29 seeds, the 4 points for sharing friend beat whatever the random part
    // gives the twenty Other songs, so m is the only pick.
    for (unsigned seed = 1; seed < 30; ++seed) {
        SmartQueue::Random rnd(seed);
        EXPECT_EQ(ids(SmartQueue::pick({}, {}, library, {}, QStringLiteral(""), QStringLiteral("friend"), 1, &rnd)),
            QStringList{QStringLiteral("m")});
    }
}

TEST(SmartQueuePick, ExclusionCountAndSpreading)
{
    const QList<LocalSong> library{song(QStringLiteral("a1"), QStringLiteral("A")),
        song(QStringLiteral("a2"), QStringLiteral("A")), song(QStringLiteral("b1"), QStringLiteral("B"))};
    // With every library song excluded there is nothing left to pick.
    EXPECT_TRUE(SmartQueue::pick({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1")}, {}, library, {},
        QStringLiteral(""), QStringLiteral("A"))
                    .isEmpty());
    SmartQueue::Random rnd(7);
    // Asking for 30 songs from a library of three gives all three.
    const auto all = SmartQueue::pick({}, {}, library, {}, QStringLiteral(""), QStringLiteral("A"), 30, &rnd);
    EXPECT_EQ(all.size(), 3);
    // Never two A songs side by side when a B can stand between them.
    EXPECT_EQ(all[1].id, QStringLiteral("b1"));

    EXPECT_EQ(ids(SmartQueue::spreadArtists(library)),
        (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2")}));
    // With only one artist there is nothing to spread, so the order is kept.
    EXPECT_EQ(ids(SmartQueue::spreadArtists(
                  {song(QStringLiteral("a1"), QStringLiteral("A")), song(QStringLiteral("a2"), QStringLiteral("A"))})),
        (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    // x shares artist b with y, so z is moved between them.
    EXPECT_EQ(ids(SmartQueue::spreadArtists({song(QStringLiteral("x"), QStringLiteral("A & B")),
                  song(QStringLiteral("y"), QStringLiteral("b")), song(QStringLiteral("z"), QStringLiteral("C"))})),
        (QStringList{QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("y")}));
}

// Every song is credited with a guest, so the first credited name of artist N's songs is ArtistN.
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
    library.append(song(QStringLiteral("anon"), QStringLiteral("")));
    QHash<QString, qint64> plays;
    for (int a = 1; a <= 5; ++a)
        plays.insert(QStringLiteral("a%1s0").arg(a), 100 - a); // artist 1 scores highest
    const QDate day(2027, 3, 3);
    // Top artists pair into mixes in score order and the fifth stands alone. Each mix has 25 songs
    // and no song appears in two mixes.
    const auto mixes = DailyMix::build({}, {}, library, plays, day);
    ASSERT_EQ(mixes.size(), 3);
    EXPECT_EQ(mixes[0].artists, (QStringList{QStringLiteral("Artist1"), QStringLiteral("Artist2")}));
    EXPECT_EQ(mixes[1].artists, (QStringList{QStringLiteral("Artist3"), QStringLiteral("Artist4")}));
    EXPECT_EQ(mixes[2].artists, (QStringList{QStringLiteral("Artist5")}));
    QSet<QString> seen;
    for (const auto& mix : mixes) {
        // A mix's number is its position in the result plus one.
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
        first += s.artist.startsWith(QStringLiteral("Artist1")) ? 1 : 0;
    // At least 12 of the first mix's 25 songs must be credited to Artist1.
    EXPECT_GE(first, 12);

    // Same day, same data: the same mixes; another day: another order.
    const auto again = DailyMix::build({}, {}, library, plays, day);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ids(again[i].songs), ids(mixes[i].songs));
    // A different day must change the order of the first mix.
    EXPECT_NE(ids(DailyMix::build({}, {}, library, plays, day.addDays(1))[0].songs), ids(mixes[0].songs));
}

TEST(DailyMixBuild, HistoryWeightAsWritten)
{
    // One play for P's song (2 points) against one history entry for H. With the formula as
    // written the newest entry weighs 3 and H leads; the gloss (3h / (h + 1) = 1.5) would put P first.
    const QList<LocalSong> library{
        song(QStringLiteral("p"), QStringLiteral("P")), song(QStringLiteral("h"), QStringLiteral("H"))};
    const auto mixes =
        DailyMix::build({}, {QStringLiteral("h")}, library, {{QStringLiteral("p"), 2}}, QDate(2027, 1, 1));
    ASSERT_EQ(mixes.size(), 1);
    EXPECT_EQ(mixes[0].artists, (QStringList{QStringLiteral("H"), QStringLiteral("P")}));

    // Two entries: the older one weighs (1 - 1/3) x 3 = 2, a tie with two plays broken by
    // the first scored key (P, from the library pass).
    const auto two = DailyMix::build(
        {}, {QStringLiteral("x"), QStringLiteral("h")}, library, {{QStringLiteral("p"), 2}}, QDate(2027, 1, 1));
    EXPECT_EQ(two[0].artists, (QStringList{QStringLiteral("P"), QStringLiteral("H")}));
}

TEST(DailyMixBuild, NothingToBuildFrom)
{
    // Empty input, a history id that is not in the library, or only an artist-less song all give
    // no mix.
    EXPECT_TRUE(DailyMix::build({}, {}, {}, {}).isEmpty());
    EXPECT_TRUE(
        DailyMix::build({}, {QStringLiteral("gone")}, {song(QStringLiteral("a"), QStringLiteral("A"))}, {}).isEmpty());
    // Only an artist-less song is scored: no key, no mix.
    EXPECT_TRUE(DailyMix::build({QStringLiteral("anon")}, {}, {song(QStringLiteral("anon"), QStringLiteral(" "))}, {})
                    .isEmpty());
    // A favourite gives its artist a mix.
    const auto mixes = DailyMix::build({QStringLiteral("a")}, {},
        {song(QStringLiteral("anon"), QStringLiteral("")), song(QStringLiteral("a"), QStringLiteral("Solo"))}, {});
    ASSERT_EQ(mixes.size(), 1);
    EXPECT_EQ(mixes[0].artists, QStringList{QStringLiteral("Solo")});
    EXPECT_EQ(mixes[0].songs.size(), 2); // the artist-less song can still be picked
}

} // namespace
