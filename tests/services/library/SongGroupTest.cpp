#include <gtest/gtest.h>

#include "services/library/ArtistCredit.h"
#include "services/library/SongGroup.h"

namespace {

LocalSong song(const QString& id, const QString& artist, const QString& album = QString())
{
    return LocalSong{id, id, artist, album, QStringLiteral("/m/") + id + QStringLiteral(".mp3")};
}

// "name: id id; name: id"
QString describe(const QList<SongGroup>& groups)
{
    QStringList parts;
    for (const SongGroup& g : groups) {
        QStringList ids;
        for (const LocalSong& s : g.songs)
            ids.append(s.id);
        parts.append(g.name
            + (g.subtitle.isEmpty() ? QString() : QStringLiteral(" (") + g.subtitle + QStringLiteral(")"))
            + QStringLiteral(": ") + ids.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral("; "));
}

TEST(ArtistCredit, SplitsAtEverySeparatorInAnyCase)
{
    const struct {
        QString credit;
        QStringList names;
    } cases[] = {
        {"Artist A feat. Artist B", {"Artist A", "Artist B"}},
        {"A FEAT B", {"A", "B"}},
        {"A Ft. B ft C", {"A", "B", "C"}},
        {"Tom X Jerry", {"Tom", "Jerry"}},
        {"Xavier", {"Xavier"}},
        {"Tom Xu", {"Tom Xu"}},
        {"A,B & C ;D", {"A", "B", "C", "D"}},
        {"Featuring", {"Featuring"}},
        {"Afeat. B", {"Afeat. B"}},
        {" , & ; ", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArtistCredit::names(c.credit), c.names) << c.credit.toStdString();
}

TEST(GroupByArtist, Cases)
{
    const struct {
        QList<LocalSong> songs;
        QString groups;
    } cases[] = {
        {{song("1", "Artist A feat. Artist B")}, "Artist A: 1; Artist B: 1"},
        {{song("1", "Tom X Jerry"), song("2", "Xavier"), song("3", "Tom Xu")},
            "Jerry: 1; Tom: 1; Tom Xu: 3; Xavier: 2"},
        {{song("1", ""), song("2", " & , ")}, "?: 1 2"},
        {{song("1", "Foo, foo")}, "Foo: 1"},
        {{song("1", "foo"), song("2", "Foo")}, "foo: 1 2"},
        {{song("1", "  Spaced  & b")}, "b: 1; Spaced: 1"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(groupByArtist(c.songs)), c.groups);
}

TEST(GroupByArtist, UnknownNameAndCodeUnitOrder)
{
    const QList<LocalSong> songs{
        song("1", ""), song("2", "beta"), song("3", "Alpha"), song("4", "Zed"), song("5", "Émile")};
    EXPECT_EQ(
        describe(groupByArtist(songs, "Unknown artist")), "Alpha: 3; beta: 2; Unknown artist: 1; Zed: 4; Émile: 5");
}

TEST(GroupByAlbum, Cases)
{
    const struct {
        QList<LocalSong> songs;
        QString groups;
    } cases[] = {
        {{song("1", "x", "  Album  "), song("2", "x", "album")}, "Album (x): 1 2"},
        {{song("1", "x", "album"), song("2", "x", "  Album  ")}, "album (x): 1 2"},
        {{song("1", "x", "   "), song("2", "x", "")}, ""},
        {{song("1", "A", "L"), song("2", "B", "L"), song("3", "B", "L"), song("4", "A", "L")}, "L (A): 1 2 3 4"},
        {{song("1", "A", "L"), song("2", "B", "L"), song("3", "B", "L")}, "L (B): 1 2 3"},
        {{song("1", "", "L")}, "L: 1"},
        // Same album by different artists is one group; artist texts are counted exactly.
        {{song("1", "a", "Best"), song("2", "A", "Best"), song("3", "A", "Best"), song("4", "x", "Alpha")},
            "Alpha (x): 4; Best (A): 1 2 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(groupByAlbum(c.songs)), c.groups);
}

} // namespace
