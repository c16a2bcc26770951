#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "LibraryUiFixture.h"
#include "screens/library/PickSongsScreen.h"
#include "screens/library/PlaylistDetailScreen.h"
#include "services/library/DownloadService.h"
#include "services/library/PlaylistIo.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/library/RecyclingList.h"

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

QStringList keys(const QList<PlaylistDetailScreen::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.key());
    return out;
}

Song streamedSong(const QString& id)
{
    Song s;
    s.id = id;
    s.title = id;
    s.artist = "Web";
    s.streamUrl = "http://127.0.0.1:9/" + id;
    return s;
}

TEST(PlaylistEntries, StoredIdsResolveToOneRowPerSong)
{
    const QList<LocalSong> locals{{"server_abc", "Abc", "", "", "/m/abc.mp3"}, {"local_x", "X", "", "", "/m/x.mp3"},
        {"q", "Q", "", "", "/m/q.mp3"}};
    const QHash<QString, Song> streamed{{"web", streamedSong("web")}};
    const auto entries = PlaylistDetailScreen::resolveEntries(
        {"abc", "server_abc", "local_x", "gone", "server_q", "web", "x"}, locals, streamed);
    EXPECT_EQ(keys(entries), (QStringList{"server_abc", "local_x", "q", "web"}));
    EXPECT_EQ(entries[0].storedIds, (QStringList{"abc", "server_abc"}));
    EXPECT_EQ(entries[1].storedIds, (QStringList{"local_x", "x"}));
    EXPECT_EQ(entries[2].storedIds, QStringList{"server_q"});
    EXPECT_FALSE(entries[3].local.has_value());
    EXPECT_EQ(entries[0].song.streamUrl, "/m/abc.mp3");
    EXPECT_EQ(entries[0].song.downloadUrl, "/m/abc.mp3");
    EXPECT_EQ(PlaylistDetailScreen::exportFileName("a/b:c"), "a_b_c.m3u8");
    EXPECT_EQ(PlaylistDetailScreen::exportFileName("x\\y*z?\"<>|"), "x_y_z_____.m3u8");
}

class PlaylistPageTest : public LibraryUiTest {
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        stack = new PageStack(window.get());
        stack->resize(window->size());
        stack->setFirst(new QWidget, "home");
        stack->show();
    }
    PlaylistDetailScreen* open(std::optional<QString> id, const QString& name)
    {
        page = new PlaylistDetailScreen(settings, &downloads, player.get(), std::move(id), name);
        closed = stack->push("playlist", page);
        EXPECT_TRUE(spinUntil([&] { return !page->loading(); }));
        return page;
    }
    Playlist playlist(const QString& name, const QStringList& ids)
    {
        const Playlist p = settings.createPlaylist(name);
        for (const QString& id : ids)
            settings.addToPlaylist(p.id, id);
        return p;
    }
    QStringList stored(const QString& id) const
    {
        for (const Playlist& p : settings.getPlaylists()) {
            if (p.id == id)
                return p.songIds;
        }
        return {};
    }
    std::optional<QString> storedCover(const QString& id) const
    {
        for (const Playlist& p : settings.getPlaylists()) {
            if (p.id == id)
                return p.coverPath;
        }
        return std::nullopt;
    }

    DownloadService downloads{chain, homeSettings()};
    PageStack* stack = nullptr;
    PlaylistDetailScreen* page = nullptr;
    Completion closed;
};

TEST_F(PlaylistPageTest, RowsFoundThroughAnotherFormOfTheirIdAreRemovedAndLikedThroughIt)
{
    song("server_abc", "Abc");
    song("local_x", "X");
    const Playlist p = playlist("Mix", {"abc", "local_x", "server_abc"});
    settings.setFavorite("abc", true);
    open(p.id, p.name);
    ASSERT_EQ(keys(page->entries()), (QStringList{"server_abc", "local_x"}));
    EXPECT_TRUE(page->isLiked(page->entries()[0]));

    // Unliking reaches the stored form too.
    Page::toggleFavorite(*page, 0);
    EXPECT_TRUE(settings.getFavoriteIds().isEmpty());
    EXPECT_FALSE(page->isLiked(page->entries()[0]));
    Page::toggleFavorite(*page, 0);
    EXPECT_EQ(settings.getFavoriteIds(), QStringList{"server_abc"});

    Page::remove(*page, 0);
    EXPECT_EQ(stored(p.id), QStringList{"local_x"});
    EXPECT_EQ(keys(page->entries()), QStringList{"local_x"});
}

TEST_F(PlaylistPageTest, ReorderMovesTheRowAndSavesTheStoredIds)
{
    song("server_abc", "Abc");
    song("local_x", "X");
    song("local_y", "Y");
    song("local_z", "Z");
    const Playlist p = playlist("Mix", {"abc", "local_x", "local_y", "local_z"});
    open(p.id, p.name);
    Page::reorder(*page, 0, 3);
    EXPECT_EQ(keys(page->entries()), (QStringList{"local_x", "local_y", "server_abc", "local_z"}));
    EXPECT_EQ(stored(p.id), (QStringList{"local_x", "local_y", "abc", "local_z"}));
    Page::reorder(*page, 3, 0);
    EXPECT_EQ(stored(p.id), (QStringList{"local_z", "local_x", "local_y", "abc"}));

    // The drag of the list ends in the same move.
    RecyclingList* list = page->list();
    ASSERT_NE(list->rowAt(0), nullptr);
    list->beginDrag(0);
    list->dragTo(list->header()->height() + 3 * list->rowHeight() - list->verticalScrollBar()->value());
    list->endDrag();
    EXPECT_EQ(keys(page->entries()), (QStringList{"local_x", "local_y", "local_z", "server_abc"}));
}

TEST_F(PlaylistPageTest, LikedSongsPage)
{
    song("local_x", "X");
    settings.saveStreamedMeta(streamedSong("web"));
    settings.setFavorite("web", true);
    settings.setFavorite("local_x", true);
    settings.setFavorite("nothing", true);
    open(std::nullopt, "Liked songs");
    EXPECT_EQ(keys(page->entries()), (QStringList{"local_x", "web"}));
    EXPECT_TRUE(page->menuValues().isEmpty());
    Page::toggleFavorite(*page, 1);
    EXPECT_EQ(keys(page->entries()), QStringList{"local_x"});
    EXPECT_TRUE(settings.getStreamedSongs().contains("web")); // unliking keeps the record
    Page::reorder(*page, 0, 1);
    EXPECT_EQ(settings.getFavoriteIds().first(), "local_x");
}

TEST_F(PlaylistPageTest, LikingAStreamedRowStoresItsRecordFirst)
{
    settings.saveStreamedMeta(streamedSong("web"));
    const Playlist p = playlist("Mix", {"web"});
    open(p.id, p.name);
    ASSERT_EQ(page->entries().size(), 1);
    EXPECT_NE(qobject_cast<QWidget*>(page->list()->rowAt(0)), nullptr);
    Page::toggleFavorite(*page, 0);
    EXPECT_EQ(settings.getFavoriteIds(), QStringList{"web"});
    EXPECT_TRUE(settings.getStreamedSongs().contains("web"));
}

TEST_F(PlaylistPageTest, AddSongsThroughThePicker)
{
    song("local_a", "A");
    song("local_b", "B");
    song("local_c", "C");
    const Playlist p = playlist("Mix", {"local_a"});
    open(p.id, p.name);
    auto adding = Page::addSongs(*page);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<PickSongsScreen*>(stack->top()) != nullptr; }));
    auto* picker = qobject_cast<PickSongsScreen*>(stack->top());
    ASSERT_TRUE(spinUntil([&] { return !picker->loading(); }));
    EXPECT_TRUE(picker->isIn("local_a"));
    Picker::toggle(*picker, "local_a"); // already in the list: cannot be ticked
    Picker::toggle(*picker, "local_c");
    Picker::toggle(*picker, "local_b");
    EXPECT_EQ(picker->picked(), (QStringList{"local_c", "local_b"}));
    Picker::finish(*picker);
    await(std::move(adding));
    EXPECT_EQ(stored(p.id), (QStringList{"local_a", "local_c", "local_b"}));
    EXPECT_EQ(message(), "2 songs added");
    EXPECT_EQ(page->entries().size(), 3);
}

TEST_F(PlaylistPageTest, ExportWritesTheLocalSongsAsM3u)
{
    const LocalSong a = song("local_a", "A");
    settings.saveStreamedMeta(streamedSong("web"));
    const Playlist p = playlist("a/b:c", {"web", "local_a"});
    open(p.id, p.name);
    QString suggested;
    const QString target = homeFile("out/list.m3u8");
    QDir().mkpath(homeFile("out"));
    answerSave(target, &suggested);
    await(Page::exportPlaylist(*page));
    EXPECT_EQ(suggested, "a_b_c.m3u8");
    EXPECT_EQ(contents(target), PlaylistIo::buildM3u({a}));
    EXPECT_EQ(message(), "Playlist saved.");

    answerSave(homeFile("missing-folder/list.m3u8"));
    await(Page::exportPlaylist(*page));
    EXPECT_EQ(message(), "Could not save the playlist.");

    MessageBar::show(window.get(), "marker");
    answerSave(std::nullopt);
    await(Page::exportPlaylist(*page));
    EXPECT_EQ(message(), "marker");
}

TEST_F(PlaylistPageTest, APlaylistOfStreamedSongsOnlyCannotBeExported)
{
    settings.saveStreamedMeta(streamedSong("web"));
    const Playlist p = playlist("Web", {"web"});
    open(p.id, p.name);
    bool asked = false;
    dialogs.setSavePicker([&](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
        asked = true;
        co_return std::nullopt;
    });
    await(Page::exportPlaylist(*page));
    EXPECT_FALSE(asked);
    EXPECT_EQ(message(), "Could not save the playlist.");
}

TEST_F(PlaylistPageTest, DeleteClosesThePageWithTrue)
{
    const Playlist p = playlist("Mix", {});
    open(p.id, p.name);
    auto cancelled = Page::deletePlaylist(*page);
    ASSERT_TRUE(waitOverlay(1));
    click(buttonWithText(overlay(), "Cancel"));
    await(std::move(cancelled));
    EXPECT_EQ(stack->top(), page);

    auto deleting = Page::deletePlaylist(*page);
    ASSERT_TRUE(waitOverlay(1));
    click(buttonWithText(overlay(), "Delete"));
    await(std::move(deleting));
    auto waiting = [](Completion c) -> QCoro::Task<QVariant> { co_return co_await c; };
    EXPECT_EQ(await(waiting(closed)), QVariant(true));
    EXPECT_TRUE(settings.getPlaylists().isEmpty());
}

TEST_F(PlaylistPageTest, FolderIsStoredAndRaisesTheChangeCounter)
{
    const Playlist p = playlist("Mix", {});
    const Playlist other = playlist("Other", {});
    settings.setPlaylistFolder(other.id, QStringLiteral("Road"));
    open(p.id, p.name);
    const int before = homeChanges().value();
    auto moving = Page::moveToFolder(*page);
    ASSERT_TRUE(waitOverlay(1));
    EXPECT_NE(buttonWithText(overlay(), "Road"), nullptr);
    click(buttonWithText(overlay(), "Road"));
    click(buttonWithText(overlay(), "Save"));
    await(std::move(moving));
    EXPECT_EQ(settings.getPlaylistFolders().value(p.id), "Road");
    EXPECT_EQ(homeChanges().value(), before + 1);
}

TEST_F(PlaylistPageTest, CoverCopiesStayInTheirFolderAndOnlyOursAreDeleted)
{
    const Playlist p = playlist("Mix", {});
    // An id that came through sync cannot steer the copy's name.
    QList<Playlist> all = settings.getPlaylists();
    all.first().id = "../../evil/id";
    settings.savePlaylists(all);
    open(QString("../../evil/id"), "Mix");

    answerImage(png("first.PNG", 0xff0000));
    await(Page::pickCover(*page));
    const std::optional<QString> first = storedCover("../../evil/id");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(QFileInfo(*first).absolutePath(), QDir(PlaylistDetailScreen::coversDir()).absolutePath());
    EXPECT_TRUE(QFileInfo(*first).fileName().contains("evil_id_")) << first->toStdString();
    EXPECT_TRUE(first->endsWith(".png"));
    EXPECT_EQ(page->coverPath(), first);
    EXPECT_TRUE(page->menuValues().contains("nocover"));

    answerImage(png("second.jpeg"));
    await(Page::pickCover(*page));
    EXPECT_FALSE(QFileInfo::exists(*first));
    const std::optional<QString> second = storedCover("../../evil/id");
    ASSERT_TRUE(second && QFileInfo::exists(*second));

    Page::removeCover(*page);
    EXPECT_FALSE(QFileInfo::exists(*second));
    EXPECT_EQ(storedCover("../../evil/id"), std::nullopt);

    // A stored cover elsewhere is never deleted.
    const QString mine = png("mine.png");
    settings.setPlaylistCover("../../evil/id", mine);
    Page::load(*page);
    EXPECT_EQ(page->coverPath(), std::optional<QString>(mine));
    Page::removeCover(*page);
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_EQ(storedCover("../../evil/id"), std::nullopt);
    EXPECT_FALSE(page->menuValues().contains("nocover"));

    answerImage(homeFile("gone.png"));
    await(Page::pickCover(*page));
    EXPECT_EQ(message(), "Could not load the image.");
}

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
    void TearDown() override
    {
        page.reset();
        LibraryUiTest::TearDown();
    }
    std::unique_ptr<PickSongsScreen> page;
};

TEST_F(PickSongsTest, EmptyLibrary)
{
    open({});
    EXPECT_TRUE(page->findChild<QWidget*>("noResults")->isVisibleTo(page.get()));
    EXPECT_FALSE(page->findChild<QPushButton*>("selectAll")->isEnabled());
}

TEST_F(PickSongsTest, SearchMatchesTitleOrArtistOnly)
{
    song("1", "Heartbeat", "Someone", "X");
    song("2", "Yesterday", "The Beatles", "Help");
    song("3", "Other", "Band", "Beat album");
    open({});
    Picker::setQuery(*page, "  BEAT ");
    EXPECT_EQ(visible(), (QStringList{"1", "2"}));
    Picker::setQuery(*page, "beat album");
    EXPECT_TRUE(visible().isEmpty());
}

TEST_F(PickSongsTest, SelectAllTicksTheVisibleCandidatesAndKeepsOthers)
{
    song("1", "Alpha");
    song("2", "Beta");
    song("3", "Bravo");
    song("4", "Charlie");
    open({"3"});
    Picker::toggle(*page, "4");
    Picker::setQuery(*page, "b");
    Picker::toggleAll(*page);
    EXPECT_EQ(page->picked(), (QStringList{"4", "2"}));
    Picker::toggleAll(*page);
    EXPECT_EQ(page->picked(), QStringList{"4"});

    // Untick and tick again: to the end.
    Picker::setQuery(*page, "");
    Picker::toggle(*page, "1");
    Picker::toggle(*page, "4");
    Picker::toggle(*page, "4");
    EXPECT_EQ(page->picked(), (QStringList{"1", "4"}));
}

TEST_F(PickSongsTest, SelectAllChangesNothingWhenEverythingIsInTheList)
{
    song("1", "Alpha");
    song("2", "Beta");
    open({"1", "2"});
    Picker::toggleAll(*page);
    EXPECT_TRUE(page->picked().isEmpty());
    EXPECT_TRUE(page->findChild<QPushButton*>("selectAll")->isEnabled());
}

} // namespace
