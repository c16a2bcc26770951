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

TEST(SongGroupPage, OrdersByAlbumThenTitleOnArtistPagesAndByTitleOnAlbumPages)
{
    const QList<LocalSong> songs{
        {"1", "beta", "A", "Zeta", ""},
        {"2", "Alpha", "A", "zeta", ""},
        {"3", "gamma", "A", " alpha ", ""},
        {"4", "Delta", "A", "", ""},
    };
    EXPECT_EQ(titles(SongGroupScreen::sortForPage(songs, false)), (QStringList{"Delta", "gamma", "Alpha", "beta"}));
    EXPECT_EQ(titles(SongGroupScreen::sortForPage(songs, true)), (QStringList{"Alpha", "beta", "Delta", "gamma"}));
    // Albums count exactly after trimming: "Zeta" and "zeta" are two.
    EXPECT_EQ(SongGroupScreen::countAlbums(songs), 3);
}

class SongGroupScreenTest : public LibraryUiTest {};

TEST_F(SongGroupScreenTest, HeaderCountsAndTheHeartFollowTheLikedSet)
{
    const LocalSong a = song("local_a", "One", "Queen", "Live");
    const LocalSong b = song("local_b", "Two", "Queen", "Hits");
    const SongGroup group = groupByArtist({a, b}).first();
    SongGroupScreen page(group, nullptr, settings, false, window.get());
    page.resize(window->size());
    page.show();
    EXPECT_EQ(page.infoLine(), "2 songs · 2 albums");
    auto* first = qobject_cast<LocalSongTile*>(page.list()->rowAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fields().song.id, "local_b"); // "hits" before "live"
    EXPECT_FALSE(first->fields().favorite);
    EXPECT_TRUE(first->fields().onAddToPlaylist != nullptr);
    EXPECT_FALSE(first->fields().onDelete != nullptr);
    first->fields().onFavorite();
    EXPECT_TRUE(settings.getFavoriteIdsSet().contains("local_b"));
    EXPECT_TRUE(qobject_cast<LocalSongTile*>(page.list()->rowAt(0))->fields().favorite);

    const SongGroup album{"Live", "Queen", {a}};
    SongGroupScreen albumPage(album, nullptr, settings, true, window.get());
    EXPECT_EQ(albumPage.infoLine(), "Queen · 1 songs");
}

} // namespace
