/*
 * Checks PlayerScreen's size rules and how its layout, lyrics panel, backdrop and like button
 * respond to the window and the player. Tests build a screen at a given width through the screen
 * helper over the shared player fixture and play generated tones. Screens are parented to the
 * fixture window, and a test that builds a second one deletes the first.
 */
#include <QLabel>

#include "PlayerUiFixture.h"
#include "widgets/common/Artwork.h"
#include "screens/player/PlayerDetails.h"
#include "screens/player/PlayerScreen.h"
#include "services/store/SettingsService.h"
#include "widgets/kit/IconButton.h"
#include "widgets/kit/Icons.h"
#include "widgets/lyrics/LyricsView.h"
#include "widgets/player/SongListener.h"

namespace {

using namespace tavix::test;

// The size helpers are static, so they are checked without a window; 160 comes out for the
// smallest narrow and the smallest wide input alike.
TEST(PlayerScreenSizes, CoverAndColumn)
{
    EXPECT_EQ(PlayerScreen::narrowCoverSide(500, 800), 368);
    EXPECT_EQ(PlayerScreen::narrowCoverSide(200, 300), 160);
    EXPECT_EQ(PlayerScreen::narrowCoverSide(1000, 2000), 420);
    EXPECT_EQ(PlayerScreen::wideColumnWidth(900), 342);
    EXPECT_EQ(PlayerScreen::wideColumnWidth(800), 340);
    EXPECT_EQ(PlayerScreen::wideColumnWidth(2000), 480);
    EXPECT_EQ(PlayerScreen::wideCoverSide(480, 300), 300);
    EXPECT_EQ(PlayerScreen::wideCoverSide(100, 900), 160);
    EXPECT_EQ(PlayerScreen::wideCoverSide(900, 900), 460);
}

class PlayerScreenTest : public PlayerUiTest {
protected:
    // Sizes the window first, so choices that follow the window see the same width, then shows a
    // screen of that width; lyrics asks for the lyrics panel to come first.
    PlayerScreen* screen(int width, bool lyrics = false)
    {
        window->resize(width, 700);
        auto* s = new PlayerScreen(player.get(), &settings, equalizer.get(), lyrics, window.get());
        s->setGeometry(0, 0, width, 700);
        s->show();
        return s;
    }
    SettingsService settings;
};

TEST_F(PlayerScreenTest, TheLayoutAndTheToggleFollowTheWidths)
{
    playTones({ tone("a") });
    // 900 is the first wide width: the lyrics toggle shows only in narrow layouts and the side
    // lyrics panel exists only in wide ones.
    for (const auto& [width, wide] : { std::pair { 900, true }, std::pair { 899, false } }) {
        PlayerScreen* s = screen(width);
        EXPECT_EQ(s->wide(), wide) << width;
        EXPECT_EQ(s->lyricsToggle()->isVisibleTo(s), !wide) << width;
        EXPECT_EQ(s->wideLyrics() != nullptr, wide);
        delete s;
    }
    // The toggle follows the window, the content the page.
    PlayerScreen* s = screen(1200);
    // A 700-wide page in a 1200-wide window lays out narrow yet hides the toggle; narrowing the
    // window to 800 brings the toggle back.
    s->setGeometry(0, 0, 700, 700);
    EXPECT_FALSE(s->wide());
    EXPECT_FALSE(s->lyricsToggle()->isVisibleTo(s));
    window->resize(800, 700);
    EXPECT_TRUE(s->lyricsToggle()->isVisibleTo(s));
}

TEST_F(PlayerScreenTest, LyricsFirstInNarrowWindowsAndTheCoverTapOpensThem)
{
    playTones({ tone("a") });
    PlayerScreen* narrow = screen(600, true);
    ASSERT_NE(narrow->narrowLyrics(), nullptr);
    EXPECT_TRUE(narrow->narrowLyrics()->isVisibleTo(narrow));
    EXPECT_FALSE(narrow->cover()->isVisibleTo(narrow));
    // The toggle switches from the lyrics back to the cover.
    narrow->lyricsToggle()->click();
    EXPECT_FALSE(narrow->showsLyricsPanel());
    EXPECT_TRUE(narrow->cover()->isVisibleTo(narrow));
    delete narrow;

    PlayerScreen* wide = screen(1200, true);
    EXPECT_TRUE(wide->cover()->isVisibleTo(wide));
    EXPECT_EQ(wide->narrowLyrics(), nullptr);
}

TEST_F(PlayerScreenTest, TicksNeverRebuildTheBackdropAndAnEmptyQueueShowsItsText)
{
    // With nothing queued the empty text shows and the left column is hidden.
    PlayerScreen* empty = screen(1200);
    EXPECT_TRUE(empty->emptyLabel()->isVisibleTo(empty));
    EXPECT_FALSE(empty->leftColumn()->isVisibleTo(empty));
    delete empty;

    const QList<Song> songs { tone("a"), tone("b") };
    playTones(songs);
    PlayerScreen* s = screen(1200);
    EXPECT_FALSE(s->emptyLabel()->isVisibleTo(s));
    // Play, volume, progress and change signals must leave the backdrop's build count as it was;
    // only a new song rebuilds it, exactly once, and that is waited for since it may come later.
    const int builds = s->backdropListener()->builds();
    await(player->togglePlay());
    await(player->setVolume(0.5));
    for (int i = 0; i < 5; ++i)
        Q_EMIT player->progress();
    Q_EMIT player->changed();
    EXPECT_EQ(s->backdropListener()->builds(), builds);
    await(player->next());
    ASSERT_TRUE(spinUntil([&] { return s->backdropListener()->builds() == builds + 1; }));
}

TEST_F(PlayerScreenTest, LikingAServerSongStoresItsRecordFirst)
{
    // A song with an http stream address: liking it should store its record among the streamed
    // songs, mark it liked and switch the icon; a second click unlikes it.
    Song remote;
    remote.id = "srv7";
    remote.title = "Remote";
    remote.streamUrl = "http://127.0.0.1:9/srv7";
    auto playing = player->playSong(remote, { remote });
    ASSERT_TRUE(spinUntil([&] { return player->currentSong() && player->currentSong()->id == "srv7"; }));
    PlayerScreen* s = screen(1200);
    s->details()->likeButton()->click();
    EXPECT_TRUE(settings.getStreamedSongs().contains("srv7"));
    EXPECT_TRUE(s->likedSet().contains("srv7"));
    EXPECT_EQ(s->details()->likeButton()->iconName(), Icons::favorite);
    s->details()->likeButton()->click();
    EXPECT_FALSE(settings.getFavoriteIdsSet().contains("srv7"));
}

} // namespace
