/*
 * Tests the library's song rows, LocalSongTile for local files and SongTile for streamed songs. It
 * checks which buttons and menu entries appear for the callbacks set in their Fields, the subtitle
 * text, that tap, long press, heart and menu entries run their actions, and that queue entries
 * reach the application player only while it exists. A final test draws rows in a right-to-left
 * layout and compares the grabbed pictures to check that a Latin title keeps its own word order.
 * Most tiles are parented to the fixture's window and shown so that visibility checks reflect the
 * real widget state.
 */
#include <QGuiApplication>
#include <QScopeGuard>

#include "screens/library/LibraryUiFixture.h"
#include "support/ImageDifference.h"
#include "support/SongRecords.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/SongInfoEditor.h"
#include "widgets/library/SongTile.h"

namespace {

using namespace tavix::test;

class SongTilesTest : public LibraryUiTest {};

// Builds one fixed local song with id local_1 and a path that does not exist; only the artist can
// vary, which the unknown-artist test uses.
LocalSong localSong(const QString& artist = QStringLiteral("Artist"))
{
    return tavix::test::localSong(QStringLiteral("local_1"),
        {.title = QStringLiteral("Title"),
            .artist = artist,
            .album = QStringLiteral("Album"),
            .path = QStringLiteral("/nowhere/1.mp3")});
}

// Rows of the table differ only in which positional callbacks of Fields are set and in the
// optional value, set to true for "selecting"; the heart shows only with every action, and while
// selecting the menu button hides though its entries remain.
TEST_F(SongTilesTest, LocalRowShowsOnlyWhatItsActionsAllow)
{
    const auto noop = [] {};
    const struct {
        const char* name;
        LocalSongTile::Fields fields;
        bool heart;
        bool menu;
        QStringList entries;
    } cases[] = {
        {"bare", {localSong()}, false, false, {}},
        {"all actions", {localSong(), false, false, noop, noop, noop, noop, noop, noop, std::nullopt, noop}, true, true,
            {QStringLiteral("playlist"), QStringLiteral("edit"), QStringLiteral("unlist"), QStringLiteral("delete")}},
        {"selecting", {localSong(), false, false, noop, noop, noop, noop, noop, noop, true, noop}, false, false,
            {QStringLiteral("playlist"), QStringLiteral("edit"), QStringLiteral("unlist"), QStringLiteral("delete")}},
        {"only delete", {localSong(), false, false, {}, {}, {}, noop}, false, true, {QStringLiteral("delete")}},
    };
    for (const auto& c : cases) {
        LocalSongTile tile(c.fields, window.get());
        tile.show();
        EXPECT_EQ(tile.heartButton()->isVisible(), c.heart) << c.name;
        EXPECT_EQ(tile.menuButton()->isVisible(), c.menu) << c.name;
        EXPECT_EQ(tile.menuValues(), c.entries) << c.name;
    }
    // A tile given only a player and no other actions still shows its menu, holding just the three
    // queue entries.
    startPlayer();
    LocalSongTile::Fields playerFields{localSong()};
    playerFields.player = player.get();
    LocalSongTile withPlayer(playerFields, window.get());
    withPlayer.show();
    EXPECT_TRUE(withPlayer.menuButton()->isVisible());
    EXPECT_EQ(withPlayer.menuValues(),
        (QStringList{QStringLiteral("next"), QStringLiteral("radio"), QStringLiteral("queue")}));
}

// Both tile kinds read "Unknown artist" for an empty or unset artist, while a named artist is
// shown as given; the third tile is built without a parent.
TEST_F(SongTilesTest, EmptyArtistReadsUnknownInBothRows)
{
    LocalSongTile local(LocalSongTile::Fields{localSong(QStringLiteral(""))}, window.get());
    Song remote;
    remote.id = QStringLiteral("r");
    remote.title = QStringLiteral("Remote");
    SongTile streamed(SongTile::Fields{remote}, window.get());
    EXPECT_EQ(local.subtitleText(), QStringLiteral("Unknown artist"));
    EXPECT_EQ(streamed.subtitleText(), QStringLiteral("Unknown artist"));
    EXPECT_EQ(LocalSongTile(LocalSongTile::Fields{localSong(QStringLiteral("Someone"))}).subtitleText(),
        QStringLiteral("Someone"));
}

// One SongTile is walked through four Fields with set(), so each stage also checks that state from
// the previous stage does not linger.
TEST_F(SongTilesTest, StreamedRowHeartAndDownloadControl)
{
    Song remote;
    remote.id = QStringLiteral("r");
    remote.title = QStringLiteral("Remote");
    const auto noop = [] {};
    SongTile::Fields liked{remote};
    liked.favorite = true;
    SongTile tile(liked, window.get());
    tile.show();
    EXPECT_TRUE(tile.heartButton()->isVisible());
    // Liked but with no onFavorite callback, the heart is shown disabled and offers "Unlike".
    EXPECT_FALSE(tile.heartButton()->isEnabled());
    EXPECT_EQ(tile.heartButton()->toolTip(), PlainText::toolTipOf(QStringLiteral("Unlike")));
    EXPECT_FALSE(tile.downloadButton()->isVisible());
    EXPECT_FALSE(tile.addButton()->isVisible());

    SongTile::Fields downloaded{remote};
    downloaded.downloaded = true;
    downloaded.onDownload = noop;
    downloaded.onFavorite = noop;
    tile.set(downloaded);
    EXPECT_TRUE(tile.heartButton()->isEnabled());
    EXPECT_EQ(tile.heartButton()->toolTip(), PlainText::toolTipOf(QStringLiteral("Like")));
    EXPECT_TRUE(tile.downloadButton()->isVisible());
    EXPECT_FALSE(tile.downloadButton()->isEnabled());
    EXPECT_EQ(tile.downloadButton()->toolTip(), PlainText::toolTipOf(QStringLiteral("Downloaded")));
    // A downloaded song shows a disabled download button labelled "Downloaded" and no spinner.
    EXPECT_FALSE(tile.spinner()->isVisible());

    SongTile::Fields downloading = downloaded;
    downloading.downloading = true;
    tile.set(downloading);
    // While downloading, the spinner takes the download button's place.
    EXPECT_FALSE(tile.downloadButton()->isVisible());
    EXPECT_TRUE(tile.spinner()->isVisible());

    int downloads = 0;
    SongTile::Fields offered{remote};
    offered.onDownload = [&] { ++downloads; };
    offered.onAddToPlaylist = noop;
    offered.onRemoveFromPlaylist = noop;
    tile.set(offered);
    EXPECT_TRUE(tile.addButton()->isVisible());
    EXPECT_TRUE(tile.removeButton()->isVisible());
    EXPECT_EQ(tile.downloadButton()->toolTip(), PlainText::toolTipOf(QStringLiteral("Download")));
    tile.downloadButton()->click();
    EXPECT_EQ(downloads, 1);
}

TEST_F(SongTilesTest, TapLongPressAndHeartRunTheirActions)
{
    int taps = 0, holds = 0, hearts = 0;
    LocalSongTile::Fields fields{localSong()};
    fields.onTap = [&] { ++taps; };
    fields.onLongPress = [&] { ++holds; };
    fields.onFavorite = [&] { ++hearts; };
    LocalSongTile tile(fields, window.get());
    tile.show();
    // tap() and longPress() are called directly rather than through mouse events, so each counter
    // must reach exactly 1.
    tile.tap();
    tile.longPress();
    tile.heartButton()->click();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(hearts, 1);
}

// Cancelling the editor must not call onEdited; only a save does.
TEST_F(SongTilesTest, EditRunsOnEditedOnlyAfterASave)
{
    const LocalSong s = song(QStringLiteral("local_1"), QStringLiteral("Own"));
    int edited = 0;
    LocalSongTile::Fields fields{s};
    fields.onEdited = [&] { ++edited; };
    LocalSongTile tile(fields, window.get());
    tile.choose(QStringLiteral("edit"));
    ASSERT_TRUE(waitOverlay(1));
    qobject_cast<SongInfoEditor*>(overlay())->cancel();
    ASSERT_TRUE(waitOverlay(0));
    // The always-false predicate just runs the event loop for 50 ms, so a late onEdited call would
    // show up before the count is checked.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(edited, 0);
    tile.choose(QStringLiteral("edit"));
    ASSERT_TRUE(waitOverlay(1));
    qobject_cast<SongInfoEditor*>(overlay())->save();
    ASSERT_TRUE(spinUntil([&] { return edited == 1; }));
}

// The menu entries post their message at once but change the player's queue asynchronously, hence
// the waits on the queue size.
TEST_F(SongTilesTest, QueueEntriesGoToTheApplicationPlayer)
{
    startPlayer();
    const LocalSong first{QStringLiteral("local_a"), QStringLiteral("First"), QStringLiteral("A"), QStringLiteral(""),
        tone(QStringLiteral("a.wav"))};
    const LocalSong second{QStringLiteral("local_b"), QStringLiteral("Second"), QStringLiteral("B"), QStringLiteral(""),
        tone(QStringLiteral("b.wav"))};
    await(player->playLocalSongs({first}, 0));
    LocalSongTile::Fields fields{second};
    fields.player = player.get();
    LocalSongTile tile(fields, window.get());
    tile.choose(QStringLiteral("queue"));
    EXPECT_EQ(message(), QStringLiteral("“Second” added to the queue"));
    ASSERT_TRUE(spinUntil([&] { return player->queue().size() == 2; }));
    EXPECT_EQ(player->queue().last().id, QStringLiteral("local_b"));
    // With the queue at First, Second, "next" inserts another Second right after the current song,
    // so the queue grows to three with local_b at index 1.
    tile.choose(QStringLiteral("next"));
    EXPECT_EQ(message(), QStringLiteral("“Second” plays next"));
    ASSERT_TRUE(spinUntil([&] { return player->queue().size() == 3; }));
    EXPECT_EQ(player->queue().at(1).id, QStringLiteral("local_b"));

    // Once its player is gone the entries do nothing.
    player->dispose();
    player.reset();
    MessageBar::show(window.get(), QStringLiteral("marker"));
    tile.choose(QStringLiteral("queue"));
    EXPECT_EQ(message(), QStringLiteral("marker"));
}

TEST_F(SongTilesTest, ALatinTitleKeepsItsOwnOrderInTheArabicLayout)
{
    // Drawn in the right-to-left layout, "01 Morning Light" must read as written: the words at
    // the reading side (right), exactly where "Morning Light" alone stands, and "01" to their
    // left; the reordered "Morning Light 01" puts the digits at the right end instead.
    // As the Arabic interface sets it: a painter starts in the application's direction.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // The guard restores left-to-right even when an assertion leaves early, so later tests start
    // in the usual direction.
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    QRect cover;
    // Builds a fresh tile for each title at width 480, processes events so its layout settles, and
    // records the artwork's geometry, which is left holding the last tile drawn.
    const auto draw = [&](const QString& title) {
        LocalSongTile tile({LocalSong{QStringLiteral("local_1"), title, QStringLiteral("Artist"),
                               QStringLiteral("Album"), QStringLiteral("/nowhere/1.mp3")}},
            window.get());
        tile.setLayoutDirection(Qt::RightToLeft);
        tile.resize(480, tile.sizeHint().height());
        tile.show();
        QCoreApplication::processEvents();
        cover = tile.artwork()->geometry();
        return tile.grab().toImage();
    };
    const QImage none = draw(QString());
    const QImage words = draw(QStringLiteral("Morning Light"));
    const QImage numbered = draw(QStringLiteral("01 Morning Light"));
    // The three pictures are compared from row 0 to half their height, with the cover's rectangle
    // passed along; an empty string means the check found nothing wrong.
    EXPECT_EQ(numberedLineFault(none, words, numbered, 0, none.height() / 2, cover), QString());
}

} // namespace
