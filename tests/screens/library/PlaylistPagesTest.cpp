/*
 * Drives the playlist detail page and the song picker through their non-public actions, reached
 * via the two forwarding structs below. PlaylistPageTest pushes each detail page onto a PageStack
 * above a plain home page. The route log builds a real picker for PickSongs routes, so addSongs
 * can push the picker, let the test tick songs and finish, and then take the result. Each test
 * seeds songs, playlists, favorites or streamed records through the settings collections, calls
 * one action, and checks both the page's rows and what was persisted. The static helpers
 * resolveEntries and exportFileName are checked without any widget.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "LibraryUiFixture.h"
#include "screens/library/PickSongsScreen.h"
#include "screens/library/PlaylistDetailScreen.h"
#include "services/library/DownloadService.h"
#include "services/library/PlaylistIo.h"
#include "support/RouteLog.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/library/RecyclingList.h"

// Forwards each call to the matching page member. The coroutine actions hand back their task
// unstarted-awaited, so a test can first answer the dialog or picker they open and only then await
// the task.
struct PlaylistDetailScreenAccess {
    static void reorder(PlaylistDetailScreen& s, int from, int to) { s.reorder(from, to); }
    static void toggleFavorite(PlaylistDetailScreen& s, int row) { s.toggleFavorite(row); }
    static void remove(PlaylistDetailScreen& s, int row) { s.removeFromPlaylist(row); }
    static QCoro::Task<> addSongs(PlaylistDetailScreen& s) { return s.addSongs(); }
    static QCoro::Task<> pickCover(PlaylistDetailScreen& s) { return s.pickCover(); }
    static void removeCover(PlaylistDetailScreen& s) { s.removeCover(); }
    static void load(PlaylistDetailScreen& s) { s.load(); }
    static QCoro::Task<> moveToFolder(PlaylistDetailScreen& s) { return s.moveToFolder(); }
    static QCoro::Task<> exportPlaylist(PlaylistDetailScreen& s) { return s.exportPlaylist(); }
    static QCoro::Task<> deletePlaylist(PlaylistDetailScreen& s) { return s.deletePlaylist(); }
};

// Same forwarding for the picker. These calls run synchronously, so their effect can be read right
// after each call.
struct PickSongsScreenAccess {
    static void setQuery(PickSongsScreen& s, const QString& q) { s.setQuery(q); }
    static void toggle(PickSongsScreen& s, const QString& id) { s.toggle(id); }
    static void toggleAll(PickSongsScreen& s) { s.toggleAll(); }
    static void finish(PickSongsScreen& s) { s.finish(); }
};

namespace {

using namespace tavix::test;
using Page = PlaylistDetailScreenAccess;
using Picker = PickSongsScreenAccess;

// Returns the key of each row in order. Here the key is the id of the song the row resolved to,
// not the stored form: stored "abc" shows as "server_abc".
QStringList keys(const QList<PlaylistDetailScreen::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.key());
    return out;
}

// A song known only by its stream record. Title and URL are derived from the id so that different
// ids never collide.
Song streamedSong(const QString& id)
{
    Song s;
    s.id = id;
    s.title = id;
    s.artist = QStringLiteral("Web");
    s.streamUrl = QStringLiteral("http://127.0.0.1:9/") + id;
    return s;
}

// Worked trace: stored "abc" and "server_abc" both resolve to local "server_abc" and form one row
// carrying both stored ids in stored order. "local_x" and "x" merge the same way. "server_q" finds
// local "q". "gone" matches nothing and yields no row. "web" comes from the streamed map, so that
// row has no local song. Rows follow the order of the first stored id that reaches them.
TEST(PlaylistEntries, StoredIdsResolveToOneRowPerSong)
{
    const QList<LocalSong> locals{{QStringLiteral("server_abc"), QStringLiteral("Abc"), QStringLiteral(""),
                                      QStringLiteral(""), QStringLiteral("/m/abc.mp3")},
        {QStringLiteral("local_x"), QStringLiteral("X"), QStringLiteral(""), QStringLiteral(""),
            QStringLiteral("/m/x.mp3")},
        {QStringLiteral("q"), QStringLiteral("Q"), QStringLiteral(""), QStringLiteral(""), QStringLiteral("/m/q.mp3")}};
    const QHash<QString, Song> streamed{{QStringLiteral("web"), streamedSong(QStringLiteral("web"))}};
    const auto entries = PlaylistDetailScreen::resolveEntries(
        {QStringLiteral("abc"), QStringLiteral("server_abc"), QStringLiteral("local_x"), QStringLiteral("gone"),
            QStringLiteral("server_q"), QStringLiteral("web"), QStringLiteral("x")},
        locals, streamed);
    EXPECT_EQ(keys(entries),
        (QStringList{
            QStringLiteral("server_abc"), QStringLiteral("local_x"), QStringLiteral("q"), QStringLiteral("web")}));
    EXPECT_EQ(entries[0].storedIds, (QStringList{QStringLiteral("abc"), QStringLiteral("server_abc")}));
    EXPECT_EQ(entries[1].storedIds, (QStringList{QStringLiteral("local_x"), QStringLiteral("x")}));
    EXPECT_EQ(entries[2].storedIds, QStringList{QStringLiteral("server_q")});
    EXPECT_FALSE(entries[3].local.has_value());
    // For a local row, both the stream URL and the download URL are the file's path.
    EXPECT_EQ(entries[0].song.streamUrl, QStringLiteral("/m/abc.mp3"));
    EXPECT_EQ(entries[0].song.downloadUrl, QStringLiteral("/m/abc.mp3"));
    // Path separators and reserved characters each become one underscore and ".m3u8" is appended.
    // In the second case the five characters ? " < > | give five underscores.
    EXPECT_EQ(PlaylistDetailScreen::exportFileName(QStringLiteral("a/b:c")), QStringLiteral("a_b_c.m3u8"));
    EXPECT_EQ(PlaylistDetailScreen::exportFileName(QStringLiteral("x\\y*z?\"<>|")), QStringLiteral("x_y_z_____.m3u8"));
}

class PlaylistPageTest : public LibraryUiTest {
protected:
    // The stack fills the window and starts with a placeholder home page, so the playlist page
    // sits above it and popping it resolves its completion. Only PickSongs routes produce a page,
    // built with the ids already in the playlist; any other route gets nullptr.
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        stack = new PageStack(window.get());
        stack->resize(window->size());
        stack->setFirst(new QWidget, QStringLiteral("home"));
        stack->show();
        routes.stack = stack;
        routes.make = [this](const Route& route) -> QWidget* {
            const auto* pick = std::get_if<Route::PickSongs>(&route.target);
            return pick ? new PickSongsScreen(settings, pick->existing) : nullptr;
        };
    }
    // A nullopt id opens the liked-songs page instead of a stored playlist. The page is kept in
    // the fixture, and the completion from push is kept in closed. The helper waits for loading to
    // finish, and a timeout is recorded as a failure without stopping the test.
    PlaylistDetailScreen* open(std::optional<QString> id, const QString& name)
    {
        page = new PlaylistDetailScreen(settings, &downloads, player.get(), routes, std::move(id), name);
        closed = stack->push(QStringLiteral("playlist"), page);
        EXPECT_TRUE(spinUntil([&] { return !page->loading(); }));
        return page;
    }
    // Song ids are added one by one in the given order. The returned value comes from
    // createPlaylist before those additions, so callers only use its id and name.
    Playlist playlist(const QString& name, const QStringList& ids)
    {
        const Playlist p = settings.collections().createPlaylist(name);
        for (const QString& id : ids)
            settings.collections().addToPlaylist(p.id, id);
        return p;
    }
    // Reads the persisted order straight from settings, not from the page. Gives an empty list
    // when no playlist has this id.
    QStringList stored(const QString& id) const
    {
        for (const Playlist& p : settings.collections().getPlaylists()) {
            if (p.id == id)
                return p.songIds;
        }
        return {};
    }
    // Gives nullopt both for an unknown id and for a playlist without a cover.
    std::optional<QString> storedCover(const QString& id) const
    {
        for (const Playlist& p : settings.collections().getPlaylists()) {
            if (p.id == id)
                return p.coverPath;
        }
        return std::nullopt;
    }

    DownloadService downloads{chain, homeSettings()};
    PageStack* stack = nullptr;
    RouteLog routes;
    PlaylistDetailScreen* page = nullptr;
    // Resolves when the page is popped from the stack; the delete test expects it to carry true.
    Completion closed;
};

// The favorite is stored under "abc" while the row's key is "server_abc". The row still counts as
// liked because any of its stored forms is a favorite.
TEST_F(PlaylistPageTest, RowsFoundThroughAnotherFormOfTheirIdAreRemovedAndLikedThroughIt)
{
    song(QStringLiteral("server_abc"), QStringLiteral("Abc"));
    song(QStringLiteral("local_x"), QStringLiteral("X"));
    const Playlist p = playlist(
        QStringLiteral("Mix"), {QStringLiteral("abc"), QStringLiteral("local_x"), QStringLiteral("server_abc")});
    settings.collections().setFavorite(QStringLiteral("abc"), true);
    open(p.id, p.name);
    ASSERT_EQ(keys(page->entries()), (QStringList{QStringLiteral("server_abc"), QStringLiteral("local_x")}));
    EXPECT_TRUE(page->isLiked(page->entries()[0]));

    // Unliking reaches the stored form too.
    Page::toggleFavorite(*page, 0);
    // Unliking clears every form of the id; liking again stores only the row's key.
    EXPECT_TRUE(settings.collections().getFavoriteIds().isEmpty());
    EXPECT_FALSE(page->isLiked(page->entries()[0]));
    Page::toggleFavorite(*page, 0);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("server_abc")});

    // Removing the row deletes both stored forms, "abc" and "server_abc".
    Page::remove(*page, 0);
    EXPECT_EQ(stored(p.id), QStringList{QStringLiteral("local_x")});
    EXPECT_EQ(keys(page->entries()), QStringList{QStringLiteral("local_x")});
}

TEST_F(PlaylistPageTest, ReorderMovesTheRowAndSavesTheStoredIds)
{
    song(QStringLiteral("server_abc"), QStringLiteral("Abc"));
    song(QStringLiteral("local_x"), QStringLiteral("X"));
    song(QStringLiteral("local_y"), QStringLiteral("Y"));
    song(QStringLiteral("local_z"), QStringLiteral("Z"));
    const Playlist p = playlist(QStringLiteral("Mix"),
        {QStringLiteral("abc"), QStringLiteral("local_x"), QStringLiteral("local_y"), QStringLiteral("local_z")});
    open(p.id, p.name);
    // The target is a gap in the list before the move: [abc,x,y,z] with 0→3 puts abc before z, at
    // index 2. Persisted order keeps the stored form "abc", not the key.
    Page::reorder(*page, 0, 3);
    EXPECT_EQ(keys(page->entries()),
        (QStringList{QStringLiteral("local_x"), QStringLiteral("local_y"), QStringLiteral("server_abc"),
            QStringLiteral("local_z")}));
    EXPECT_EQ(stored(p.id),
        (QStringList{
            QStringLiteral("local_x"), QStringLiteral("local_y"), QStringLiteral("abc"), QStringLiteral("local_z")}));
    // [x,y,abc,z] with 3→0 gives [z,x,y,abc].
    Page::reorder(*page, 3, 0);
    EXPECT_EQ(stored(p.id),
        (QStringList{
            QStringLiteral("local_z"), QStringLiteral("local_x"), QStringLiteral("local_y"), QStringLiteral("abc")}));

    // The drag of the list ends in the same move.
    RecyclingList* list = page->list();
    ASSERT_NE(list->rowAt(0), nullptr);
    list->beginDrag(0);
    // The y position is the top of row 3 in viewport coordinates, after the header and corrected
    // for scrolling. Dropping z there gives the same result as reorder(0,3): z lands before
    // server_abc.
    list->dragTo(list->header()->height() + 3 * list->rowHeight() - list->verticalScrollBar()->value());
    list->endDrag();
    EXPECT_EQ(keys(page->entries()),
        (QStringList{QStringLiteral("local_x"), QStringLiteral("local_y"), QStringLiteral("local_z"),
            QStringLiteral("server_abc")}));
}

// "nothing" has neither a local song nor a streamed record, so it gets no row, although it stays
// liked. The liked page offers no playlist menu entries.
TEST_F(PlaylistPageTest, LikedSongsPage)
{
    song(QStringLiteral("local_x"), QStringLiteral("X"));
    settings.collections().saveStreamedMeta(streamedSong(QStringLiteral("web")));
    settings.collections().setFavorite(QStringLiteral("web"), true);
    settings.collections().setFavorite(QStringLiteral("local_x"), true);
    settings.collections().setFavorite(QStringLiteral("nothing"), true);
    open(std::nullopt, QStringLiteral("Liked songs"));
    EXPECT_EQ(keys(page->entries()), (QStringList{QStringLiteral("local_x"), QStringLiteral("web")}));
    EXPECT_TRUE(page->menuValues().isEmpty());
    // On the liked page, unliking a row removes that row.
    Page::toggleFavorite(*page, 1);
    EXPECT_EQ(keys(page->entries()), QStringList{QStringLiteral("local_x")});
    EXPECT_TRUE(settings.collections().getStreamedSongs().contains(QStringLiteral("web"))); // unliking keeps the record
    // Reordering here writes the favorites order rather than a playlist's order.
    Page::reorder(*page, 0, 1);
    EXPECT_EQ(settings.collections().getFavoriteIds().first(), QStringLiteral("local_x"));
}

// A row backed only by a streamed record can be liked. The like is stored under its id and the
// streamed record stays stored.
TEST_F(PlaylistPageTest, LikingAStreamedRowStoresItsRecordFirst)
{
    settings.collections().saveStreamedMeta(streamedSong(QStringLiteral("web")));
    const Playlist p = playlist(QStringLiteral("Mix"), {QStringLiteral("web")});
    open(p.id, p.name);
    ASSERT_EQ(page->entries().size(), 1);
    EXPECT_NE(qobject_cast<QWidget*>(page->list()->rowAt(0)), nullptr);
    Page::toggleFavorite(*page, 0);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("web")});
    EXPECT_TRUE(settings.collections().getStreamedSongs().contains(QStringLiteral("web")));
}

// addSongs pushes the picker through the route log. The ids already in the playlist arrive as its
// existing set, so local_a shows as in and cannot be ticked. Picked ids keep tick order and are
// appended after the existing ones. The message counts only the songs actually added.
TEST_F(PlaylistPageTest, AddSongsThroughThePicker)
{
    song(QStringLiteral("local_a"), QStringLiteral("A"));
    song(QStringLiteral("local_b"), QStringLiteral("B"));
    song(QStringLiteral("local_c"), QStringLiteral("C"));
    const Playlist p = playlist(QStringLiteral("Mix"), {QStringLiteral("local_a")});
    open(p.id, p.name);
    auto adding = Page::addSongs(*page);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<PickSongsScreen*>(stack->top()) != nullptr; }));
    auto* picker = qobject_cast<PickSongsScreen*>(stack->top());
    ASSERT_TRUE(spinUntil([&] { return !picker->loading(); }));
    EXPECT_TRUE(picker->isIn(QStringLiteral("local_a")));
    Picker::toggle(*picker, QStringLiteral("local_a")); // already in the list: cannot be ticked
    Picker::toggle(*picker, QStringLiteral("local_c"));
    Picker::toggle(*picker, QStringLiteral("local_b"));
    EXPECT_EQ(picker->picked(), (QStringList{QStringLiteral("local_c"), QStringLiteral("local_b")}));
    Picker::finish(*picker);
    await(std::move(adding));
    EXPECT_EQ(
        stored(p.id), (QStringList{QStringLiteral("local_a"), QStringLiteral("local_c"), QStringLiteral("local_b")}));
    EXPECT_EQ(message(), QStringLiteral("2 songs added"));
    EXPECT_EQ(page->entries().size(), 3);
}

// Only local songs are written; the streamed "web" row is left out. The save dialog is offered the
// sanitised name.
TEST_F(PlaylistPageTest, ExportWritesTheLocalSongsAsM3u)
{
    const LocalSong a = song(QStringLiteral("local_a"), QStringLiteral("A"));
    settings.collections().saveStreamedMeta(streamedSong(QStringLiteral("web")));
    const Playlist p = playlist(QStringLiteral("a/b:c"), {QStringLiteral("web"), QStringLiteral("local_a")});
    open(p.id, p.name);
    QString suggested;
    const QString target = homeFile(QStringLiteral("out/list.m3u8"));
    QDir().mkpath(homeFile(QStringLiteral("out")));
    answerSave(target, &suggested);
    await(Page::exportPlaylist(*page));
    EXPECT_EQ(suggested, QStringLiteral("a_b_c.m3u8"));
    EXPECT_EQ(contents(target), PlaylistIo::buildM3u({a}));
    EXPECT_EQ(message(), QStringLiteral("Playlist saved."));

    // A target in a folder that does not exist fails with the error message.
    answerSave(homeFile(QStringLiteral("missing-folder/list.m3u8")));
    await(Page::exportPlaylist(*page));
    EXPECT_EQ(message(), QStringLiteral("Could not save the playlist."));

    // A cancelled save must show nothing, so the marker set beforehand has to survive.
    MessageBar::show(window.get(), QStringLiteral("marker"));
    answerSave(std::nullopt);
    await(Page::exportPlaylist(*page));
    EXPECT_EQ(message(), QStringLiteral("marker"));
}

// With no local song to write, export fails before the save picker is ever asked.
TEST_F(PlaylistPageTest, APlaylistOfStreamedSongsOnlyCannotBeExported)
{
    settings.collections().saveStreamedMeta(streamedSong(QStringLiteral("web")));
    const Playlist p = playlist(QStringLiteral("Web"), {QStringLiteral("web")});
    open(p.id, p.name);
    bool asked = false;
    dialogs.setSavePicker([&](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
        asked = true;
        co_return std::nullopt;
    });
    await(Page::exportPlaylist(*page));
    EXPECT_FALSE(asked);
    EXPECT_EQ(message(), QStringLiteral("Could not save the playlist."));
}

// Cancel in the confirmation overlay leaves the page on top and the playlist in place. Delete
// removes the playlist and pops the page with true.
TEST_F(PlaylistPageTest, DeleteClosesThePageWithTrue)
{
    const Playlist p = playlist(QStringLiteral("Mix"), {});
    open(p.id, p.name);
    auto cancelled = Page::deletePlaylist(*page);
    ASSERT_TRUE(waitOverlay(1));
    click(buttonWithText(overlay(), QStringLiteral("Cancel")));
    await(std::move(cancelled));
    EXPECT_EQ(stack->top(), page);

    auto deleting = Page::deletePlaylist(*page);
    ASSERT_TRUE(waitOverlay(1));
    click(buttonWithText(overlay(), QStringLiteral("Delete")));
    await(std::move(deleting));
    // Wraps the completion in a task so that await can yield its QVariant.
    auto waiting = [](Completion c) -> QCoro::Task<QVariant> { co_return co_await c; };
    EXPECT_EQ(await(waiting(closed)), QVariant(true));
    EXPECT_TRUE(settings.collections().getPlaylists().isEmpty());
}

// The folder choices include folders already given to other playlists, which is why "Road" is set
// on "Other" first. Saving stores the folder and raises the home change counter by exactly one.
TEST_F(PlaylistPageTest, FolderIsStoredAndRaisesTheChangeCounter)
{
    const Playlist p = playlist(QStringLiteral("Mix"), {});
    const Playlist other = playlist(QStringLiteral("Other"), {});
    settings.collections().setPlaylistFolder(other.id, QStringLiteral("Road"));
    open(p.id, p.name);
    const int before = homeChanges().value();
    auto moving = Page::moveToFolder(*page);
    ASSERT_TRUE(waitOverlay(1));
    EXPECT_NE(buttonWithText(overlay(), QStringLiteral("Road")), nullptr);
    click(buttonWithText(overlay(), QStringLiteral("Road")));
    click(buttonWithText(overlay(), QStringLiteral("Save")));
    await(std::move(moving));
    EXPECT_EQ(settings.collections().getPlaylistFolders().value(p.id), QStringLiteral("Road"));
    EXPECT_EQ(homeChanges().value(), before + 1);
}

// The stored id is rewritten to contain parent-directory parts. The copied cover must still land
// directly in coversDir, with those parts flattened to "evil_id_" and the extension lowercased to
// ".png".
TEST_F(PlaylistPageTest, CoverCopiesStayInTheirFolderAndOnlyOursAreDeleted)
{
    const Playlist p = playlist(QStringLiteral("Mix"), {});
    // An id that came through sync cannot steer the copy's name.
    QList<Playlist> all = settings.collections().getPlaylists();
    all.first().id = QStringLiteral("../../evil/id");
    settings.collections().savePlaylists(all);
    open(QString(QStringLiteral("../../evil/id")), QStringLiteral("Mix"));

    answerImage(png(QStringLiteral("first.PNG"), 0xff0000));
    await(Page::pickCover(*page));
    const std::optional<QString> first = storedCover(QStringLiteral("../../evil/id"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(QFileInfo(*first).absolutePath(), QDir(PlaylistDetailScreen::coversDir()).absolutePath());
    EXPECT_TRUE(QFileInfo(*first).fileName().contains(QStringLiteral("evil_id_"))) << first->toStdString();
    EXPECT_TRUE(first->endsWith(QStringLiteral(".png")));
    EXPECT_EQ(page->coverPath(), first);
    EXPECT_TRUE(page->menuValues().contains(QStringLiteral("nocover")));

    // Picking a new cover deletes the previous copy made for this playlist.
    answerImage(png(QStringLiteral("second.jpeg")));
    await(Page::pickCover(*page));
    EXPECT_FALSE(QFileInfo::exists(*first));
    const std::optional<QString> second = storedCover(QStringLiteral("../../evil/id"));
    ASSERT_TRUE(second && QFileInfo::exists(*second));

    // Removing the cover deletes our copy and clears the stored path.
    Page::removeCover(*page);
    EXPECT_FALSE(QFileInfo::exists(*second));
    EXPECT_EQ(storedCover(QStringLiteral("../../evil/id")), std::nullopt);

    // A stored cover elsewhere is never deleted.
    const QString mine = png(QStringLiteral("mine.png"));
    settings.collections().setPlaylistCover(QStringLiteral("../../evil/id"), mine);
    Page::load(*page);
    EXPECT_EQ(page->coverPath(), std::optional<QString>(mine));
    Page::removeCover(*page);
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_EQ(storedCover(QStringLiteral("../../evil/id")), std::nullopt);
    EXPECT_FALSE(page->menuValues().contains(QStringLiteral("nocover")));

    // A missing image file ends in the load error message.
    answerImage(homeFile(QStringLiteral("gone.png")));
    await(Page::pickCover(*page));
    EXPECT_EQ(message(), QStringLiteral("Could not load the image."));
}

// Builds the picker directly in the window, without the page stack. loading() is already false
// right after construction.
class PickSongsTest : public LibraryUiTest {
protected:
    PickSongsScreen* open(QSet<QString> existing)
    {
        page = std::make_unique<PickSongsScreen>(settings, std::move(existing), window.get());
        page->show();
        EXPECT_FALSE(page->loading());
        return page.get();
    }
    QStringList visible() const
    {
        QStringList ids;
        for (const LocalSong& s : page->visibleSongs())
            ids.append(s.id);
        return ids;
    }
    // Destroys the picker before the base teardown, so its parent window does not delete it a
    // second time.
    void TearDown() override
    {
        page.reset();
        LibraryUiTest::TearDown();
    }
    std::unique_ptr<PickSongsScreen> page;
};

// With no songs, the empty-results widget shows and select-all is disabled.
TEST_F(PickSongsTest, EmptyLibrary)
{
    open({});
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("noResults"))->isVisibleTo(page.get()));
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("selectAll"))->isEnabled());
}

// The query is trimmed and matched without regard to case, against title or artist only. Song 3's
// album "Beat album" therefore matches nothing.
TEST_F(PickSongsTest, SearchMatchesTitleOrArtistOnly)
{
    song(QStringLiteral("1"), QStringLiteral("Heartbeat"), QStringLiteral("Someone"), QStringLiteral("X"));
    song(QStringLiteral("2"), QStringLiteral("Yesterday"), QStringLiteral("The Beatles"), QStringLiteral("Help"));
    song(QStringLiteral("3"), QStringLiteral("Other"), QStringLiteral("Band"), QStringLiteral("Beat album"));
    open({});
    Picker::setQuery(*page, QStringLiteral("  BEAT "));
    EXPECT_EQ(visible(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    Picker::setQuery(*page, QStringLiteral("beat album"));
    EXPECT_TRUE(visible().isEmpty());
}

// With query "b", Beta and Bravo are visible, but Bravo (3) is already in the playlist, so
// toggleAll ticks only 2, after the earlier 4. The second toggleAll unticks only visible ticks, so
// 4, hidden by the query, stays.
TEST_F(PickSongsTest, SelectAllTicksTheVisibleCandidatesAndKeepsOthers)
{
    song(QStringLiteral("1"), QStringLiteral("Alpha"));
    song(QStringLiteral("2"), QStringLiteral("Beta"));
    song(QStringLiteral("3"), QStringLiteral("Bravo"));
    song(QStringLiteral("4"), QStringLiteral("Charlie"));
    open({QStringLiteral("3")});
    Picker::toggle(*page, QStringLiteral("4"));
    Picker::setQuery(*page, QStringLiteral("b"));
    Picker::toggleAll(*page);
    EXPECT_EQ(page->picked(), (QStringList{QStringLiteral("4"), QStringLiteral("2")}));
    Picker::toggleAll(*page);
    EXPECT_EQ(page->picked(), QStringList{QStringLiteral("4")});

    // Untick and tick again: to the end.
    Picker::setQuery(*page, QStringLiteral(""));
    // [4] becomes [4,1], then [1], then [1,4]: ticking again moves an id to the end.
    Picker::toggle(*page, QStringLiteral("1"));
    Picker::toggle(*page, QStringLiteral("4"));
    Picker::toggle(*page, QStringLiteral("4"));
    EXPECT_EQ(page->picked(), (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
}

// Unlike an empty library, select-all stays enabled here even though it has nothing to tick.
TEST_F(PickSongsTest, SelectAllChangesNothingWhenEverythingIsInTheList)
{
    song(QStringLiteral("1"), QStringLiteral("Alpha"));
    song(QStringLiteral("2"), QStringLiteral("Beta"));
    open({QStringLiteral("1"), QStringLiteral("2")});
    Picker::toggleAll(*page);
    EXPECT_TRUE(page->picked().isEmpty());
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("selectAll"))->isEnabled());
}

} // namespace
