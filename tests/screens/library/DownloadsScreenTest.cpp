/*
 * Tests DownloadsScreen inside the shown window of LibraryUiTest, over a temporary home with a
 * music folder. Each test seeds song records with song() or music-folder files with put(), builds
 * the page with open() or by hand, and then drives it through its rows, its bar buttons, overlays
 * and the hooks in DownloadsScreenAccess. Confirmations open as overlays and are answered by
 * button text. Results are read from the message bar, from the page's songs, visible songs and
 * selection, and from the files left on disk. The DownloadService stubs for file picking and
 * removal are set per test, and cleared before a loop reopens the page.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <stdexcept>

#include "LibraryUiFixture.h"
#include "screens/library/DownloadsScreen.h"
#include "services/library/DownloadService.h"
#include "services/store/PrefKeys.h"
#include "support/RouteLog.h"
#include "widgets/common/Artwork.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/library/SongInfoEditor.h"

// Forwards to DownloadsScreen members that the tests call without going through its widgets. The
// coroutine members return their task unawaited, so a test can answer the confirmation overlay
// first and await afterwards.
struct DownloadsScreenAccess {
    static void setSort(DownloadsScreen& s, LibrarySort sort) { s.setSort(sort); }
    static void setView(DownloadsScreen& s, DownloadsScreen::View view) { s.setView(view); }
    static void setQuery(DownloadsScreen& s, const QString& q) { s.setQuery(q); }
    static void selectAll(DownloadsScreen& s) { s.selectAllVisible(); }
    static QCoro::Task<> importSongs(DownloadsScreen& s) { return s.importSongs(); }
    static QCoro::Task<> scan(DownloadsScreen& s) { return s.scan(); }
    static QCoro::Task<> deleteSelected(DownloadsScreen& s) { return s.deleteSelected(); }
};

namespace {

using namespace tavix::test;
using Access = DownloadsScreenAccess;

class DownloadsScreenTest : public LibraryUiTest {
protected:
    // Builds the page with this fixture's download service and route log. player.get() stays null
    // unless startPlayer() ran. calm() keeps polling from refreshing mid-test, and the wait lets
    // the start-up load and scan finish before any assertion.
    DownloadsScreen* open(bool visible = true)
    {
        page = std::make_unique<DownloadsScreen>(
            settings, &downloads, player.get(), nullptr, routes, visible, window.get());
        calm(page.get());
        page->resize(window->size());
        page->show();
        EXPECT_TRUE(spinUntil([&] { return !page->loading() && !page->scanning(); }));
        return page.get();
    }
    LocalSongTile* row(int index) const
    {
        // qobject_cast yields null when the widget at that index is not a LocalSongTile, so
        // callers assert before using the row.
        return qobject_cast<LocalSongTile*>(page->findChild<RecyclingList*>(QStringLiteral("songList"))->rowAt(index));
    }
    QString selectionTitle() const { return page->findChild<QLabel*>(QStringLiteral("selectionTitle"))->text(); }
    IconButton* bar(const char* name) const { return page->findChild<IconButton*>(QString::fromUtf8(name)); }
    // Ids in the order the page currently shows them, after its filter and sort.
    QStringList visibleIds() const
    {
        QStringList ids;
        for (const LocalSong& s : page->visibleSongs())
            ids.append(s.id);
        return ids;
    }
    // Answers the open confirmation with the button of that text.
    void answer(const QString& button)
    {
        ASSERT_TRUE(waitOverlay(1));
        click(buttonWithText(overlay(), button));
    }
    // The page is a child of the window and is also owned by `page`. Destroying it first detaches
    // it from the window, so the base TearDown's window.reset() cannot delete it a second time.
    void TearDown() override
    {
        page.reset();
        LibraryUiTest::TearDown();
    }

    // Built from the fixture's chain and home settings. Tests swap its file picker and file
    // remover.
    DownloadService downloads{chain, homeSettings()};
    tavix::test::RouteLog routes;
    std::unique_ptr<DownloadsScreen> page;
};

TEST_F(DownloadsScreenTest, ScansTheFolderAtStartAndShowsTheLibrary)
{
    put(inMusic(QStringLiteral("Queen - Live.mp3")));
    put(inMusic(QStringLiteral("Other.flac")));
    open();
    // Both files are picked up by the start-up scan, and the message bar reports the count.
    EXPECT_EQ(page->songs().size(), 2);
    EXPECT_EQ(message(), QStringLiteral("2 songs added"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("visibleCount"))->text(), QStringLiteral("2 songs"));
    EXPECT_TRUE(bar("sort")->isVisibleTo(page.get()));
}

TEST_F(DownloadsScreenTest, AnEmptyLibraryOffersTheImport)
{
    open();
    EXPECT_TRUE(page->songs().isEmpty());
    // With no songs, the sort and select buttons are hidden, while scan stays and an add-song
    // button is offered.
    EXPECT_FALSE(bar("sort")->isVisibleTo(page.get()));
    EXPECT_FALSE(bar("select")->isVisibleTo(page.get()));
    EXPECT_TRUE(bar("scan")->isVisibleTo(page.get()));
    EXPECT_NE(page->findChild<QPushButton*>(QStringLiteral("addSong")), nullptr);
}

TEST_F(DownloadsScreenTest, SelectionMode)
{
    song(QStringLiteral("local_a"), QStringLiteral("Alpha"), QStringLiteral("X"), QStringLiteral(""));
    song(QStringLiteral("local_b"), QStringLiteral("Bravo"), QStringLiteral("Y"), QStringLiteral(""));
    song(QStringLiteral("local_c"), QStringLiteral("Charlie"), QStringLiteral("Z"), QStringLiteral(""));
    open();
    ASSERT_NE(row(0), nullptr);
    // A long press enters selection mode holding just the pressed row, and hides that row's heart
    // button.
    row(0)->longPress();
    ASSERT_TRUE(page->selection().has_value());
    EXPECT_EQ(*page->selection(), QSet<QString>{visibleIds().first()});
    EXPECT_EQ(selectionTitle(), QStringLiteral("1 selected"));
    EXPECT_FALSE(row(0)->heartButton()->isVisible());
    // Deselecting the only one keeps selection mode with nothing selected.
    row(0)->tap();
    ASSERT_TRUE(page->selection().has_value());
    EXPECT_TRUE(page->selection()->isEmpty());
    EXPECT_EQ(selectionTitle(), QStringLiteral("0 selected"));
    // With nothing selected, the bulk add and delete buttons are disabled, though the mode stays
    // on.
    EXPECT_FALSE(bar("addSelected")->isEnabled());
    EXPECT_FALSE(bar("deleteSelected")->isEnabled());

    // selectAll toggles: the first call takes all three visible songs and turns its icon to
    // "deselect", and the second call, with all of them already selected, empties the selection.
    Access::selectAll(*page);
    EXPECT_EQ(page->selection()->size(), 3);
    EXPECT_EQ(bar("selectAll")->iconName(), QStringLiteral("deselect"));
    Access::selectAll(*page);
    EXPECT_TRUE(page->selection()->isEmpty());

    // Select all under a search takes exactly the visible songs.
    row(0)->tap();
    // Only "Bravo" matches "bravo", so the visible list is just local_b.
    Access::setQuery(*page, QStringLiteral("bravo"));
    Access::selectAll(*page);
    EXPECT_EQ(*page->selection(), QSet<QString>{QStringLiteral("local_b")});

    // Escape leaves selection mode before anything else.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &escape);
    EXPECT_FALSE(page->selection().has_value());
    // Escape has already left selection mode, so a back press afterwards is not taken by the page.
    EXPECT_FALSE(page->handleBack());

    // Choosing a group view ends selection mode.
    bar("select")->click();
    EXPECT_TRUE(page->selection().has_value());
    Access::setView(*page, DownloadsScreen::View::artists);
    EXPECT_FALSE(page->selection().has_value());
}

TEST_F(DownloadsScreenTest, MakesRowsOnlyForWhatIsInView)
{
    QList<LocalSong> songs;
    // Paths under /nowhere do not exist on disk.
    for (int i = 0; i < 3000; ++i)
        songs.append(LocalSong{QString(QStringLiteral("local_%1")).arg(i), QString(QStringLiteral("Song %1")).arg(i),
            QStringLiteral("A"), QStringLiteral("B"), QString(QStringLiteral("/nowhere/%1.mp3")).arg(i)});
    settings.records().saveLocalSongs(songs);
    // No music folder service: no scan drops the records of files that do not exist.
    page = std::make_unique<DownloadsScreen>(settings, nullptr, nullptr, nullptr, routes, true, window.get());
    calm(page.get());
    page->resize(window->size());
    page->show();
    ASSERT_EQ(page->visibleSongs().size(), 3000);
    auto* list = page->findChild<RecyclingList*>(QStringLiteral("songList"));
    // The most row widgets the list may hold at once: the rows that fit the viewport plus two
    // partly shown ones. For example, a 600-pixel viewport with 60-pixel rows allows 12.
    const int inView = list->viewport()->height() / list->rowHeight() + 2;
    EXPECT_LE(list->rowWidgetCount(), inView);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_LE(list->rowWidgetCount(), inView);
    EXPECT_TRUE(list->boundIndexes().contains(2999));
    // Under the default "added" sort the newest record comes first, so the last row, index 2999,
    // shows the first stored song, local_0.
    EXPECT_EQ(qobject_cast<LocalSongTile*>(list->rowAt(2999))->fields().song.id, QStringLiteral("local_0"));
}

TEST_F(DownloadsScreenTest, ANewFilterStartsTheListAtItsFirstResults)
{
    QList<LocalSong> songs;
    for (int i = 0; i < 900; ++i)
        songs.append(LocalSong{QString(QStringLiteral("local_%1")).arg(i), QString(QStringLiteral("Song %1")).arg(i),
            QString(QStringLiteral("Artist %1")).arg(i), QString(QStringLiteral("Album %1")).arg(i),
            QString(QStringLiteral("/nowhere/%1.mp3")).arg(i)});
    settings.records().saveLocalSongs(songs);
    page = std::make_unique<DownloadsScreen>(settings, nullptr, nullptr, nullptr, routes, true, window.get());
    calm(page.get());
    page->resize(window->size());
    page->show();
    auto* field = page->findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(field, nullptr);
    // Each filter still fills several screens, but far fewer than the whole list.
    const struct {
        DownloadsScreen::View view;
        const char* list;
        const char* query;
    } cases[] = {
        {DownloadsScreen::View::songs, "songList", "1"},
        {DownloadsScreen::View::songs, "songList", "2"},
        {DownloadsScreen::View::artists, "artistList", "3"},
        {DownloadsScreen::View::albums, "albumGrid", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + std::string(" ") + c.query);
        // Clearing first shows the whole list, so it can be scrolled far down before the new
        // filter applies.
        field->clear();
        Access::setView(*page, c.view);
        auto* list = page->findChild<RecyclingList*>(QString::fromLatin1(c.list));
        ASSERT_NE(list, nullptr);
        // Lets the newly shown list lay out, so its scroll range is known before it is scrolled.
        QCoreApplication::processEvents();
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0);
        field->setText(QString::fromLatin1(c.query));
        // The filtered list can still scroll, so a value of 0 shows a reset to the top, not a
        // clamp on a range that became too short.
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_TRUE(list->boundIndexes().contains(0));
    }
}

TEST_F(DownloadsScreenTest, AReloadDropsSelectedSongsThatWent)
{
    song(QStringLiteral("local_a"), QStringLiteral("A"));
    song(QStringLiteral("local_b"), QStringLiteral("B"));
    open();
    Access::selectAll(*page);
    // The record of a selected song goes away behind the page's back. The reload must drop that id
    // from the selection but keep selection mode.
    settings.records().removeLocalSong(QStringLiteral("local_b"));
    page->refreshLibrary();
    EXPECT_EQ(*page->selection(), QSet<QString>{QStringLiteral("local_a")});
}

TEST_F(DownloadsScreenTest, ImportMessages)
{
    open();
    const QString mp3 = put(homeFile(QStringLiteral("Picked/New.mp3")), "mp3");
    const QString text = put(homeFile(QStringLiteral("Picked/notes.txt")), "text");
    // One supported audio file and one text file, so the import ends with one song added and one
    // failure.
    std::optional<QList<QUrl>> picked = QList<QUrl>{QUrl::fromLocalFile(mp3), QUrl::fromLocalFile(text)};
    // The picker captures `picked` by reference, so resetting it below makes the next pick come
    // back empty, as a cancelled dialog would.
    downloads.setFilePicker([&](const QStringList&) -> QCoro::Task<std::optional<QList<QUrl>>> { co_return picked; });
    await(Access::importSongs(*page));
    EXPECT_EQ(message(),
        QStringLiteral("1 songs added\n1 file(s) could not be added: the format is not supported or the app is not "
                       "allowed to read "
                       "them."));
    EXPECT_EQ(page->songs().size(), 1);
    // The importing flag is cleared once the coroutine ends.
    EXPECT_FALSE(page->importing());

    // A cancelled pick shows nothing.
    MessageBar::show(window.get(), QStringLiteral("marker"));
    picked.reset();
    await(Access::importSongs(*page));
    EXPECT_EQ(message(), QStringLiteral("marker"));
}

TEST_F(DownloadsScreenTest, DeletesOneSongAfterConfirmation)
{
    const LocalSong a = song(QStringLiteral("local_a"), QStringLiteral("A"));
    song(QStringLiteral("local_b"), QStringLiteral("B"));
    open();
    LocalSongTile::Fields fields = row(0)->fields();
    const QString id = fields.song.id;
    // A copy of the row's fields is taken before anything changes, so `id` names the song that the
    // first confirmation was about.
    fields.onDelete();
    answer(QStringLiteral("Cancel"));
    ASSERT_TRUE(waitOverlay(0));
    // Cancel closes the overlay and deletes nothing.
    EXPECT_EQ(page->songs().size(), 2);

    row(0)->fields().onDelete();
    ASSERT_TRUE(waitOverlay(1));
    EXPECT_NE(buttonWithText(overlay(), QStringLiteral("Delete")), nullptr);
    answer(QStringLiteral("Delete"));
    ASSERT_TRUE(spinUntil([&] { return page->songs().size() == 1; }));
    // Which song sits in row 0 depends on the sort. The path follows song(), which stores each
    // file as its id plus ".mp3" in the music folder.
    const QString deletedPath = id == a.id ? a.path : inMusic(QStringLiteral("local_b.mp3"));
    EXPECT_FALSE(QFileInfo::exists(deletedPath));
}

TEST_F(DownloadsScreenTest, DeletesTheSelectedSongs)
{
    const LocalSong a = song(QStringLiteral("local_a"), QStringLiteral("A"));
    const LocalSong b = song(QStringLiteral("local_b"), QStringLiteral("B"));
    const LocalSong c = song(QStringLiteral("local_c"), QStringLiteral("C"));
    open();
    // "a" matches all three songs, since song() gives each the artist "Artist" and the album
    // "Album". Tapping a row after clearing the query drops one, leaving 2 selected.
    Access::setQuery(*page, QStringLiteral("a"));
    Access::selectAll(*page);
    Access::setQuery(*page, QStringLiteral(""));
    row(0)->tap();
    ASSERT_EQ(page->selection()->size(), 2);
    auto deleting = Access::deleteSelected(*page);
    answer(QStringLiteral("Delete"));
    await(std::move(deleting));
    EXPECT_EQ(message(), QStringLiteral("2 songs deleted."));
    EXPECT_FALSE(page->selection().has_value());
    EXPECT_EQ(page->songs().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(a.path));
    // a is always deleted; exactly one of b and c survives, whichever row 0 deselected.
    EXPECT_EQ(QFileInfo::exists(b.path) + QFileInfo::exists(c.path), 1);
}

TEST_F(DownloadsScreenTest, SongsThatCouldNotBeDeletedStaySelectedAndAreCounted)
{
    struct Case {
        const char* name;
        // A throw stands for a failure that ends the batch; returning false stands for one file
        // that cannot be removed while the rest carry on.
        bool throws; // a failure that ends the batch, else a file that stays
        QString want;
        int left;
    };
    const Case cases[] = {
        {"a file stays", false, QStringLiteral("2 songs deleted; 1 could not be deleted."), 1},
        {"the batch fails", true, QStringLiteral("1 songs deleted; 2 could not be deleted."), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records so each case starts again from the same three songs.
        settings.records().saveLocalSongs({});
        song(QStringLiteral("local_a"), QStringLiteral("A"));
        song(QStringLiteral("local_b"), QStringLiteral("B"));
        song(QStringLiteral("local_c"), QStringLiteral("C"));
        open();
        Access::selectAll(*page);
        const QStringList shown = visibleIds();
        // The file of the second visible song is the one that cannot be removed.
        const QString stuck = inMusic(shown[1] + QStringLiteral(".mp3"));
        // Removes every other path for real. For the stuck path it throws or refuses, depending on
        // the case.
        downloads.setFileRemover([&](const QString& path) {
            if (path == stuck && c.throws)
                throw std::runtime_error("store failed");
            return path != stuck && QFile::remove(path);
        });
        auto deleting = Access::deleteSelected(*page);
        answer(QStringLiteral("Delete"));
        await(std::move(deleting));
        // The expected counts show what a throw does: the song before the stuck one is deleted,
        // and the stuck one and the one after it are both counted as not deleted.
        EXPECT_EQ(message(), c.want);
        EXPECT_TRUE(QFileInfo::exists(stuck));
        ASSERT_TRUE(spinUntil([&] { return page->songs().size() == c.left; }));
        ASSERT_TRUE(page->selection().has_value()) << "selection mode stays on";
        EXPECT_EQ(QStringList(page->selection()->begin(), page->selection()->end()).size(), c.left);
        // A song that was not deleted stays selected, so the user can retry it.
        EXPECT_TRUE(page->selection()->contains(shown[1]));
        // Cleared before the page goes away, since the lambda refers to this iteration's `c` and
        // `stuck`.
        downloads.setFileRemover({});
        page.reset();
    }

    // One song from its row: the file stays, and the page says so.
    settings.records().saveLocalSongs({});
    const LocalSong d = song(QStringLiteral("local_d"), QStringLiteral("D"));
    open();
    // This remover refuses every path, so the single delete from the row must fail and report the
    // song by its title.
    downloads.setFileRemover([](const QString&) { return false; });
    row(0)->fields().onDelete();
    answer(QStringLiteral("Delete"));
    ASSERT_TRUE(spinUntil([&] { return message() == QStringLiteral("\"D\" could not be deleted."); }));
    EXPECT_EQ(page->songs().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(d.path));
}

TEST_F(DownloadsScreenTest, SortIsStoredAndReadBack)
{
    song(QStringLiteral("local_a"), QStringLiteral("b title"));
    song(QStringLiteral("local_b"), QStringLiteral("a title"));
    settings.statistics().recordPlay(QStringLiteral("local_a"));
    // 7 is not a valid order, so the page falls back to "added".
    homeStore().set(PrefKeys::librarySort, 7);
    open();
    EXPECT_EQ(page->sort(), LibrarySort::added);
    // "added" shows the latest stored song first: local_b, then local_a.
    EXPECT_EQ(visibleIds(), (QStringList{QStringLiteral("local_b"), QStringLiteral("local_a")}));
    Access::setSort(*page, LibrarySort::title);
    // Under "title", "a title" (local_b) comes before "b title".
    EXPECT_EQ(visibleIds(), (QStringList{QStringLiteral("local_b"), QStringLiteral("local_a")}));
    Access::setSort(*page, LibrarySort::plays);
    // Changing the sort writes it to the home store, where "plays" is stored as 4. The one
    // recorded play puts local_a first.
    EXPECT_EQ(homeStore().find(PrefKeys::librarySort), qint64(4));
    EXPECT_EQ(visibleIds(), (QStringList{QStringLiteral("local_a"), QStringLiteral("local_b")}));
    page.reset();
    // A new page reads the stored order back.
    open();
    EXPECT_EQ(page->sort(), LibrarySort::plays);
}

TEST_F(DownloadsScreenTest, GroupViewsFilterByNameAndTheCountFollowsTheSongs)
{
    song(QStringLiteral("local_a"), QStringLiteral("One"), QStringLiteral("Queen"), QStringLiteral("Live"));
    song(QStringLiteral("local_b"), QStringLiteral("Two"), QStringLiteral("Queen feat. Bowie"), QStringLiteral("Hits"));
    song(QStringLiteral("local_c"), QStringLiteral("Three"), QStringLiteral(""), QStringLiteral("Hits"));
    open();
    Access::setView(*page, DownloadsScreen::View::artists);
    QStringList names;
    for (const SongGroup& g : page->visibleGroups())
        names.append(g.name);
    // An artist string with "feat." counts under each named artist, an empty artist falls under
    // "Unknown artist", and the groups come out by name.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bowie"), QStringLiteral("Queen"), QStringLiteral("Unknown artist")}));
    Access::setQuery(*page, QStringLiteral("quee"));
    EXPECT_EQ(page->visibleGroups().size(), 1);
    // The count reflects the songs in the matching groups: Queen holds local_a and local_b.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("visibleCount"))->text(), QStringLiteral("2 songs"));
    Access::setView(*page, DownloadsScreen::View::albums);
    Access::setQuery(*page, QStringLiteral("hits queen"));
    ASSERT_EQ(page->visibleGroups().size(), 1);
    // Album groups match on their artist subtitle as well: "hits queen" finds only the Hits album,
    // whose only named artist is "Queen feat. Bowie".
    EXPECT_EQ(page->visibleGroups().first().subtitle, QStringLiteral("Queen feat. Bowie"));
    Access::setQuery(*page, QStringLiteral("nothing"));
    EXPECT_TRUE(page->visibleGroups().isEmpty());
    // An empty result shows the noMatch label.
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("noMatch"))->isVisibleTo(page.get()));
}

TEST_F(DownloadsScreenTest, BecomingVisibleScansThenLoads)
{
    // The page starts hidden, and the empty folder gives it no songs.
    open(false);
    EXPECT_TRUE(page->songs().isEmpty());
    put(inMusic(QStringLiteral("Later.mp3")));
    chain.reset(); // past the sync window of the start-up scan
    // Becoming visible starts a scan that finds the file added after start-up, then reloads and
    // starts polling.
    page->onLibraryTabVisibilityChanged(true);
    ASSERT_TRUE(spinUntil([&] { return page->songs().size() == 1; }));
    EXPECT_TRUE(page->isPolling());
}

TEST_F(DownloadsScreenTest, ATapPlaysTheVisibleSongsFromThatRow)
{
    startPlayer();
    const LocalSong a{QStringLiteral("local_a"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral(""),
        tone(QStringLiteral("a.wav"))};
    const LocalSong b{QStringLiteral("local_b"), QStringLiteral("B"), QStringLiteral("X"), QStringLiteral(""),
        tone(QStringLiteral("b.wav"))};
    settings.records().saveLocalSongs({a, b});
    open();
    // The tap plays from that row and queues every visible song, here both songs.
    row(1)->tap(); // under "added" the first stored song is the last row
    ASSERT_TRUE(
        spinUntil([&] { return player->currentSong() && player->currentSong()->id == QStringLiteral("local_a"); }));
    EXPECT_EQ(player->queue().size(), 2);
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }));
    // Only the row of the playing song is marked as playing.
    ASSERT_TRUE(spinUntil([&] { return row(1)->fields().playing; }));
    EXPECT_FALSE(row(0)->fields().playing);
}

// The row keeps its artwork when the library reloads after the edit: the new cover must reach
// it all the same.
TEST_F(DownloadsScreenTest, ACoverChosenInTheEditorShowsOnTheRowAtOnce)
{
    put(inMusic(QStringLiteral("Plain.mp3")));
    open();
    ASSERT_EQ(page->songs().size(), 1);
    // Looks the row up again on every call, since a reload can rebind or replace its widgets.
    const auto artwork = [&] { return row(0) ? row(0)->artwork() : nullptr; };
    ASSERT_TRUE(spinUntil([&] { return artwork() && artwork()->shown() == Artwork::Shown::placeholder; }));
    // A condition that never holds keeps spinUntil running events until its limit of 50 runs out,
    // so pending paints land before the grab.
    spinUntil([] { return false; }, 50);
    const QImage before = row(0)->grab().toImage();

    // The next image pick in an editor returns a red PNG.
    answerImage(png(QStringLiteral("red.png"), 0xff0000));
    row(0)->choose(QStringLiteral("edit"));
    ASSERT_TRUE(waitOverlay(1));
    auto* editor = qobject_cast<SongInfoEditor*>(overlay());
    ASSERT_NE(editor, nullptr);
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    click(buttonWithText(editor, QStringLiteral("Save")));
    ASSERT_TRUE(waitOverlay(0));

    ASSERT_TRUE(spinUntil([&] { return artwork() && artwork()->shown() == Artwork::Shown::picture; }))
        << "the row still shows the cover it had before the edit";
    spinUntil([] { return false; }, 50);
    const QImage after = row(0)->grab().toImage();
    Artwork* art = artwork();
    // The artwork's centre, mapped into row coordinates and scaled by the device pixel ratio,
    // because grab() images are in device pixels.
    const QPoint centre = art->mapTo(row(0), art->rect().center()) * after.devicePixelRatio();
    // Masking off the alpha byte compares only the colour: the centre must now be pure red, and
    // different from before.
    EXPECT_EQ(after.pixelColor(centre).rgb() & 0xffffff, 0xff0000u);
    EXPECT_NE(before.pixelColor(centre), after.pixelColor(centre));
}

} // namespace
