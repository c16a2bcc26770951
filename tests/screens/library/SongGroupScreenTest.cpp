/*
 * Checks SongGroupScreen's static sort and album count on plain song lists. It then builds an
 * artist page and an album page to read their info lines and the tiles the list creates. The
 * fixture's song() stores local songs with id, title, artist and album.
 */
#include "LibraryUiFixture.h"
#include "screens/library/SongGroupScreen.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/RecyclingList.h"

namespace {

using namespace tavix::test;

QStringList titles(const QList<LocalSong>& songs)
{
    QStringList out;
    for (const LocalSong& s : songs)
        out.append(s.title);
    return out;
}

// The song fields are id, title, artist, album and path. Artist page (false): the blank album
// sorts first, then " alpha ", then the two zeta albums, whose tie is broken by title ignoring
// case. Album page (true): titles only, ignoring case.
TEST(SongGroupPage, OrdersByAlbumThenTitleOnArtistPagesAndByTitleOnAlbumPages)
{
    const QList<LocalSong> songs{
        {QStringLiteral("1"), QStringLiteral("beta"), QStringLiteral("A"), QStringLiteral("Zeta"), QStringLiteral("")},
        {QStringLiteral("2"), QStringLiteral("Alpha"), QStringLiteral("A"), QStringLiteral("zeta"), QStringLiteral("")},
        {QStringLiteral("3"), QStringLiteral("gamma"), QStringLiteral("A"), QStringLiteral(" alpha "),
            QStringLiteral("")},
        {QStringLiteral("4"), QStringLiteral("Delta"), QStringLiteral("A"), QStringLiteral(""), QStringLiteral("")},
    };
    EXPECT_EQ(titles(SongGroupScreen::sortForPage(songs, false)),
        (QStringList{
            QStringLiteral("Delta"), QStringLiteral("gamma"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(titles(SongGroupScreen::sortForPage(songs, true)),
        (QStringList{
            QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Delta"), QStringLiteral("gamma")}));
    // Albums count exactly after trimming: "Zeta" and "zeta" are two.
    EXPECT_EQ(SongGroupScreen::countAlbums(songs), 3);
}

class SongGroupScreenTest : public LibraryUiTest {};

// The artist page's first tile is local_b because album "Hits" sorts before "Live". Tiles offer
// add-to-playlist but no delete. Liking through the tile stores the favorite, and the row fetched
// again shows the heart.
TEST_F(SongGroupScreenTest, HeaderCountsAndTheHeartFollowTheLikedSet)
{
    const LocalSong a =
        song(QStringLiteral("local_a"), QStringLiteral("One"), QStringLiteral("Queen"), QStringLiteral("Live"));
    const LocalSong b =
        song(QStringLiteral("local_b"), QStringLiteral("Two"), QStringLiteral("Queen"), QStringLiteral("Hits"));
    const SongGroup group = groupByArtist({a, b}).first();
    SongGroupScreen page(group, nullptr, settings, false, window.get());
    page.resize(window->size());
    page.show();
    EXPECT_EQ(page.infoLine(), QStringLiteral("2 songs · 2 albums"));
    auto* first = qobject_cast<LocalSongTile*>(page.list()->rowAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fields().song.id, QStringLiteral("local_b")); // "hits" before "live"
    EXPECT_FALSE(first->fields().favorite);
    EXPECT_TRUE(first->fields().onAddToPlaylist != nullptr);
    EXPECT_FALSE(first->fields().onDelete != nullptr);
    first->fields().onFavorite();
    EXPECT_TRUE(settings.collections().getFavoriteIdsSet().contains(QStringLiteral("local_b")));
    EXPECT_TRUE(qobject_cast<LocalSongTile*>(page.list()->rowAt(0))->fields().favorite);

    // An album page shows the artist and the song count, without pluralising "songs".
    const SongGroup album{QStringLiteral("Live"), QStringLiteral("Queen"), {a}};
    SongGroupScreen albumPage(album, nullptr, settings, true, window.get());
    EXPECT_EQ(albumPage.infoLine(), QStringLiteral("Queen · 1 songs"));
}

} // namespace
