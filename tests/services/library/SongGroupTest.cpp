/*
 * Checks how ArtistCredit splits a credit into names and how groupByArtist and groupByAlbum gather
 * songs into named groups. Each test is a table of cases. song() builds each song from an id, an
 * artist text and an album. describe() flattens the grouping result into one string, which is
 * compared with the expected one. The tables fix the separators, the merging of names that differ
 * only in case or spacing, the fallback name for songs without an artist, the order of groups and
 * the choice of an album's subtitle.
 */
#include <gtest/gtest.h>

#include "services/library/ArtistCredit.h"
#include "services/library/SongGroup.h"
#include "support/SongRecords.h"

namespace {

// The album defaults to empty, and the album cases show that such a song joins no album group.
LocalSong song(const QString& id, const QString& artist, const QString& album = QString())
{
    return tavix::test::localSong(id, {.artist = artist, .album = album});
}

// "name: id id; name: id"
QString describe(const QList<SongGroup>& groups)
{
    QStringList parts;
    for (const SongGroup& g : groups) {
        QStringList ids;
        for (const LocalSong& s : g.songs)
            ids.append(s.id);
        // The subtitle appears in parentheses only when it is not empty. Ids keep the order of the
        // group's songs, so the expected strings also check the order inside each group.
        parts.append(g.name
            + (g.subtitle.isEmpty() ? QString() : QStringLiteral(" (") + g.subtitle + QStringLiteral(")"))
            + QStringLiteral(": ") + ids.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral("; "));
}

TEST(ArtistCredit, SplitsAtEverySeparatorInAnyCase)
{
    // A separator counts only as a whole word: X splits "Tom X Jerry" but not "Xavier" or "Tom
    // Xu", and "feat." inside "Afeat." does not split. The letter case of a separator does not
    // matter, and names are trimmed. A credit that is empty or made only of separators yields no
    // names, while "Featuring" on its own is a name.
    const struct {
        QString credit;
        QStringList names;
    } cases[] = {
        {QStringLiteral("Artist A feat. Artist B"), {QStringLiteral("Artist A"), QStringLiteral("Artist B")}},
        {QStringLiteral("A FEAT B"), {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("A Ft. B ft C"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {QStringLiteral("Tom X Jerry"), {QStringLiteral("Tom"), QStringLiteral("Jerry")}},
        {QStringLiteral("Xavier"), {QStringLiteral("Xavier")}},
        {QStringLiteral("Tom Xu"), {QStringLiteral("Tom Xu")}},
        {QStringLiteral("A,B & C ;D"),
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}},
        {QStringLiteral("Featuring"), {QStringLiteral("Featuring")}},
        {QStringLiteral("Afeat. B"), {QStringLiteral("Afeat. B")}},
        {QStringLiteral(" , & ; "), {}},
        {QStringLiteral(""), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArtistCredit::names(c.credit), c.names) << c.credit.toStdString();
}

TEST(GroupByArtist, Cases)
{
    // Traced: "Foo, foo" gives one group, because names equal apart from case merge, and the first
    // spelling seen names the group, so "foo" then "Foo" gives foo: 1 2. Songs with no name left
    // after splitting share one "?" group. Groups sort without regard to case, so b comes before
    // Spaced.
    const struct {
        QList<LocalSong> songs;
        QString groups;
    } cases[] = {
        {{song(QStringLiteral("1"), QStringLiteral("Artist A feat. Artist B"))},
            QStringLiteral("Artist A: 1; Artist B: 1")},
        {{song(QStringLiteral("1"), QStringLiteral("Tom X Jerry")), song(QStringLiteral("2"), QStringLiteral("Xavier")),
             song(QStringLiteral("3"), QStringLiteral("Tom Xu"))},
            QStringLiteral("Jerry: 1; Tom: 1; Tom Xu: 3; Xavier: 2")},
        {{song(QStringLiteral("1"), QStringLiteral("")), song(QStringLiteral("2"), QStringLiteral(" & , "))},
            QStringLiteral("?: 1 2")},
        {{song(QStringLiteral("1"), QStringLiteral("Foo, foo"))}, QStringLiteral("Foo: 1")},
        {{song(QStringLiteral("1"), QStringLiteral("foo")), song(QStringLiteral("2"), QStringLiteral("Foo"))},
            QStringLiteral("foo: 1 2")},
        {{song(QStringLiteral("1"), QStringLiteral("  Spaced  & b"))}, QStringLiteral("b: 1; Spaced: 1")},
        {{}, QStringLiteral("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(groupByArtist(c.songs)), c.groups);
}

// When a name for unknown artists is given, it replaces "?" and sorts like any other name. Case is
// ignored but accents are not: É is a code unit above every ASCII letter, so Émile comes after
// Zed.
TEST(GroupByArtist, UnknownNameAndCodeUnitOrder)
{
    const QList<LocalSong> songs{song(QStringLiteral("1"), QStringLiteral("")),
        song(QStringLiteral("2"), QStringLiteral("beta")), song(QStringLiteral("3"), QStringLiteral("Alpha")),
        song(QStringLiteral("4"), QStringLiteral("Zed")), song(QStringLiteral("5"), QStringLiteral("Émile"))};
    EXPECT_EQ(describe(groupByArtist(songs, QStringLiteral("Unknown artist"))),
        QStringLiteral("Alpha: 3; beta: 2; Unknown artist: 1; Zed: 4; Émile: 5"));
}

TEST(GroupByAlbum, Cases)
{
    // Albums merge after trimming and ignoring case, and the first spelling seen names the group.
    // A blank album makes no group at all. The subtitle is the artist text seen most often in the
    // group: A, B, B gives B, while A, B, B, A is a two-two tie and gives A, which is both first
    // seen and first in order. An empty artist leaves no subtitle.
    const struct {
        QList<LocalSong> songs;
        QString groups;
    } cases[] = {
        {{song(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("  Album  ")),
             song(QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("album"))},
            QStringLiteral("Album (x): 1 2")},
        {{song(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("album")),
             song(QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("  Album  "))},
            QStringLiteral("album (x): 1 2")},
        {{song(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("   ")),
             song(QStringLiteral("2"), QStringLiteral("x"), QStringLiteral(""))},
            QStringLiteral("")},
        {{song(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("L")),
             song(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("L")),
             song(QStringLiteral("3"), QStringLiteral("B"), QStringLiteral("L")),
             song(QStringLiteral("4"), QStringLiteral("A"), QStringLiteral("L"))},
            QStringLiteral("L (A): 1 2 3 4")},
        {{song(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("L")),
             song(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("L")),
             song(QStringLiteral("3"), QStringLiteral("B"), QStringLiteral("L"))},
            QStringLiteral("L (B): 1 2 3")},
        {{song(QStringLiteral("1"), QStringLiteral(""), QStringLiteral("L"))}, QStringLiteral("L: 1")},
        // Same album by different artists is one group; artist texts are counted exactly.
        {{song(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("Best")),
             song(QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("Best")),
             song(QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("Best")),
             song(QStringLiteral("4"), QStringLiteral("x"), QStringLiteral("Alpha"))},
            QStringLiteral("Alpha (x): 4; Best (A): 1 2 3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(groupByAlbum(c.songs)), c.groups);
}

} // namespace
