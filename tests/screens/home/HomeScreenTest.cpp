/*
 * Tests the home page of the library UI. The first group works on HomeLayout alone, against a
 * temporary preferences store: how stored lists are checked on load, how move counts its slot, and
 * how HomeCustomizeSheet saves. The second group builds a real HomeScreen as the first page of a
 * PageStack inside the LibraryUiTest window. Most tests wait, through open(), until the page has
 * stopped loading and scanning, and reload() awaits load directly. The tests then check drawn
 * sections, lists taken from the library and the play statistics, scans, folder filters, handle
 * drags, editor overlays, m3u imports, profile switches, navigation and rendering.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "screens/library/LibraryUiFixture.h"
#include "screens/home/HomeCards.h"
#include "screens/home/HomeClock.h"
#include "screens/home/HomeCustomizeSheet.h"
#include "screens/home/HomeLayout.h"
#include "screens/home/HomeScreen.h"
#include "services/library/DownloadService.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/store/ProfileService.h"
#include "widgets/kit/controls/IconButton.h"
#include "support/RouteLog.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/library/SongInfoEditor.h"

// Forwards to HomeScreen's load, importPlaylist, setFolderFilter and applyLayout so the tests can
// call them directly and await the returned tasks; load passes scan as false unless told
// otherwise.
struct HomeScreenAccess {
    static QCoro::Task<> load(HomeScreen& s, bool scan = false) { return s.load(scan); }
    static QCoro::Task<> importPlaylist(HomeScreen& s) { return s.importPlaylist(); }
    static void setFolderFilter(HomeScreen& s, const QString& folder) { s.setFolderFilter(folder); }
    static void applyLayout(HomeScreen& s, const HomeLayout& layout) { s.applyLayout(layout); }
};

namespace {

using namespace tavix::test;
using Access = HomeScreenAccess;

// Keeps the songs' order, so comparing the result with an expected list checks order as well as
// which ids are present.
QStringList ids(const QList<LocalSong>& songs)
{
    QStringList out;
    for (const LocalSong& s : songs)
        out.append(s.id);
    return out;
}

class HomeLayoutTest : public TempHomeTest {
protected:
    // Writes the raw order and hidden lists under their preference keys without going through
    // HomeLayout::save, so load can be fed unknown, repeated or missing ids.
    void store(const QStringList& order, const QStringList& hidden)
    {
        homeStore().set(PrefKeys::homeLayoutOrder, order);
        homeStore().set(PrefKeys::homeLayoutHidden, hidden);
    }
};

TEST_F(HomeLayoutTest, StoredListsAreCheckedOnLoad)
{
    const QStringList all{QStringLiteral("playlists"), QStringLiteral("mixes"), QStringLiteral("played"),
        QStringLiteral("most"), QStringLiteral("added")};
    // With nothing stored, load yields the five ids in this default order and hides nothing.
    EXPECT_EQ(HomeLayout::load(homeStore()).order, all);
    EXPECT_TRUE(HomeLayout::load(homeStore()).hidden.isEmpty());

    struct Case {
        QStringList order, hidden, wantOrder, wantHidden;
    };
    // In each case, known stored ids come first in their stored order, unknown ids are dropped,
    // and the missing defaults follow in default order. For example, stored x, added, y gives
    // added, then playlists, mixes, played, most. Hidden keeps only known ids, so z is dropped and
    // mixes stays.
    const Case cases[] = {
        {{QStringLiteral("most"), QStringLiteral("played")}, {},
            {QStringLiteral("most"), QStringLiteral("played"), QStringLiteral("playlists"), QStringLiteral("mixes"),
                QStringLiteral("added")},
            {}},
        {{QStringLiteral("x"), QStringLiteral("added"), QStringLiteral("y")},
            {QStringLiteral("z"), QStringLiteral("mixes")},
            {QStringLiteral("added"), QStringLiteral("playlists"), QStringLiteral("mixes"), QStringLiteral("played"),
                QStringLiteral("most")},
            {QStringLiteral("mixes")}},
        // A repeated id counts once, where it first stands.
        {{QStringLiteral("most"), QStringLiteral("played"), QStringLiteral("most")},
            {QStringLiteral("added"), QStringLiteral("added")},
            {QStringLiteral("most"), QStringLiteral("played"), QStringLiteral("playlists"), QStringLiteral("mixes"),
                QStringLiteral("added")},
            {QStringLiteral("added")}},
    };
    for (const Case& c : cases) {
        store(c.order, c.hidden);
        const HomeLayout layout = HomeLayout::load(homeStore());
        // Each message prints the stored list, so a failing case can be told apart from the
        // others.
        EXPECT_EQ(layout.order, c.wantOrder) << c.order.join(QStringLiteral(",")).toStdString();
        EXPECT_EQ(layout.hidden, c.wantHidden) << c.hidden.join(QStringLiteral(",")).toStdString();
    }
}

TEST_F(HomeLayoutTest, TheDropSlotIsCountedBeforeTheRowIsTakenOut)
{
    struct Case {
        int from, slot;
        QStringList want;
    };
    // Slots are the six gaps of the five-row list, counted before the row is removed. Row 0 to
    // slot 2 lands after mixes, and slot 5 is the end. Row 2 to slot 2 or slot 3, the gaps on
    // either side of the row itself, leaves the order as it was.
    const Case cases[] = {
        {0, 2,
            {QStringLiteral("mixes"), QStringLiteral("playlists"), QStringLiteral("played"), QStringLiteral("most"),
                QStringLiteral("added")}},
        {0, 5,
            {QStringLiteral("mixes"), QStringLiteral("played"), QStringLiteral("most"), QStringLiteral("added"),
                QStringLiteral("playlists")}},
        {4, 0,
            {QStringLiteral("added"), QStringLiteral("playlists"), QStringLiteral("mixes"), QStringLiteral("played"),
                QStringLiteral("most")}},
        {2, 2,
            {QStringLiteral("playlists"), QStringLiteral("mixes"), QStringLiteral("played"), QStringLiteral("most"),
                QStringLiteral("added")}},
        {2, 3,
            {QStringLiteral("playlists"), QStringLiteral("mixes"), QStringLiteral("played"), QStringLiteral("most"),
                QStringLiteral("added")}},
    };
    for (const Case& c : cases) {
        // A default-constructed HomeLayout starts from the default order, so each case moves
        // within the same five ids.
        HomeLayout layout;
        layout.move(c.from, c.slot);
        EXPECT_EQ(layout.order, c.want) << c.from << " to " << c.slot;
    }
}

TEST_F(HomeLayoutTest, TheSheetSavesEveryChangeAtOnce)
{
    QList<HomeLayout> seen;
    // The callback both records and saves each layout it gets, so the store shows a change as soon
    // as the sheet reports it.
    HomeCustomizeSheet sheet(HomeLayout::load(homeStore()), [&](const HomeLayout& layout) {
        seen.append(layout);
        layout.save(homeStore());
    });
    // Toggling hides a visible id and shows a hidden one, and hidden ids are kept in the order
    // they were toggled: mixes, then most.
    sheet.toggle(QStringLiteral("mixes"));
    sheet.toggle(QStringLiteral("most"));
    EXPECT_EQ(HomeLayout::load(homeStore()).hidden, QStringList({QStringLiteral("mixes"), QStringLiteral("most")}));
    // Row 4 (added) dropped at slot 0 becomes the first id in the stored order.
    sheet.moveRow(4, 0);
    EXPECT_EQ(HomeLayout::load(homeStore()).order.first(), QStringLiteral("added"));
    sheet.toggle(QStringLiteral("mixes"));
    EXPECT_EQ(HomeLayout::load(homeStore()).hidden, QStringList({QStringLiteral("most")}));
    // After reset, the stored layout equals a default-constructed one.
    sheet.reset();
    EXPECT_EQ(HomeLayout::load(homeStore()), HomeLayout());
    // Two toggles, one move, one more toggle and the reset: five calls, one for each change.
    EXPECT_EQ(seen.size(), 5);
}

class HomeScreenTest : public LibraryUiTest {
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        // The stack fills the test window, and routes.stack points at it, so cards that open pages
        // push onto this stack and topName can be checked.
        stack = new PageStack(window.get());
        stack->resize(window->size());
        stack->show();
        routes.stack = stack;
    }
    void TearDown() override
    {
        delete stack;
        LibraryUiTest::TearDown();
    }
    HomeScreen* open(ProfileService* profiles = nullptr, HomeClock clock = {})
    {
        // Builds the page with an optional profile service and an injectable clock, makes it the
        // stack's first page named home, and spins until both loading and scanning are over, so
        // each test starts from a settled page.
        page = calm(new HomeScreen(settings, &downloads, player.get(), profiles, routes, true, std::move(clock)));
        stack->setFirst(page, QStringLiteral("home"));
        EXPECT_TRUE(spinUntil([&] { return !page->loading() && !page->scanning(); }));
        return page;
    }
    // Awaits load with scan false, re-reading stored data the way a poll does, without waiting on
    // the event loop.
    void reload() { await(Access::load(*page)); }
    QList<LocalSong> songs(int count)
    {
        QList<LocalSong> out;
        // Ids run 1 to count; later tests expect higher ids to be newer, e.g. recentlyAdded lists
        // 3, 2, 1 for three songs.
        for (int i = 1; i <= count; ++i)
            out.append(song(QString::number(i), QStringLiteral("Song %1").arg(i)));
        return out;
    }

    // Shared with every HomeScreen built here; its limits can be set before a page is built, as
    // the first-scan test does.
    DownloadService downloads{chain, homeSettings()};
    tavix::test::RouteLog routes;
    PageStack* stack = nullptr;
    HomeScreen* page = nullptr;
};

TEST_F(HomeScreenTest, AnEmptyLibraryShowsTheHeaderPlaylistsAndTheNotice)
{
    open();
    // With no songs, only the playlists and added sections are drawn; there is no shuffle button,
    // while the liked card, the empty-library notice and the "0 songs" label remain.
    EXPECT_EQ(page->drawnSections(), QStringList({QStringLiteral("playlists"), QStringLiteral("added")}));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("shuffleAll")), nullptr);
    EXPECT_NE(page->findChild<HomeCard*>(QStringLiteral("likedCard")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("emptyLibrary")), nullptr);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("librarySize"))->text(), QStringLiteral("0 songs"));
}

TEST_F(HomeScreenTest, RecentlyAddedShowsTwelveAndItsCarouselPlaysThemAll)
{
    QDir().mkpath(music);
    const QString tonePath = tone(QStringLiteral("tone.mp3"));
    // Each song is a copy of one tone file, so the player can really play the queued files.
    for (int i = 1; i <= 15; ++i) {
        const QString path = inMusic(QStringLiteral("t%1.mp3").arg(i));
        QFile::copy(tonePath, path);
        settings.records().addLocalSong(
            {QString::number(i), QStringLiteral("Song %1").arg(i), QStringLiteral("A"), QStringLiteral("B"), path});
    }
    QFile::remove(tonePath);
    startPlayer();
    open();
    const QStringList added = ids(page->recentlyAdded());
    // Only the twelve newest of fifteen are listed: ids 15 down to 4.
    EXPECT_EQ(added,
        QStringList({QStringLiteral("15"), QStringLiteral("14"), QStringLiteral("13"), QStringLiteral("12"),
            QStringLiteral("11"), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("8"), QStringLiteral("7"),
            QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("4")}));
    auto* section = page->findChild<QWidget*>(QStringLiteral("section_added"));
    ASSERT_NE(section, nullptr);
    auto* carousel = section->findChild<HomeCarousel*>();
    // The carousel holds ten cards while the section holds twelve tiles, so the carousel shows a
    // subset of the section's rows.
    ASSERT_EQ(carousel->songCards().size(), 10);
    EXPECT_EQ(section->findChildren<LocalSongTile*>().size(), 12);
    EXPECT_NE(page->findChild<QPushButton*>(QStringLiteral("shuffleAll")), nullptr);

    // Card 9 is the tenth newest, 15 minus 9, which is song 6; clicking it queues all twelve
    // listed songs and starts at that song.
    carousel->songCards()[9]->click();
    ASSERT_TRUE(spinUntil([&] { return player->currentSong() && player->queue().size() == 12; }));
    EXPECT_EQ(player->currentSong()->id, QStringLiteral("6"));
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }));
    // The marks follow the player in place: the same card, now playing.
    EXPECT_TRUE(spinUntil([&] { return carousel->songCards()[9]->playing(); }));
    EXPECT_FALSE(carousel->songCards()[0]->playing());
}

TEST_F(HomeScreenTest, TheStoredLibraryIsDrawnWithThePageAndTheScanKeepsIt)
{
    songs(3);
    // Built without open() so the checks run before any event is handled: the stored songs are
    // already listed while the scan is still pending.
    page = calm(new HomeScreen(settings, &downloads, player.get(), nullptr, routes, true));
    stack->setFirst(page, QStringLiteral("home"));
    // Before any event is handled: the scan has not answered yet.
    EXPECT_TRUE(page->scanning());
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(ids(page->recentlyAdded()), QStringList({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    QPointer<HomeCarousel> carousel = page->findChild<HomeCarousel*>();
    ASSERT_NE(carousel, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !page->scanning(); }));
    // Flushes deferred deletes, so a carousel that had been replaced with deleteLater would now be
    // destroyed and the QPointer would read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The scan found nothing new: the drawn list stays as it was.
    EXPECT_FALSE(carousel.isNull());
}

TEST_F(HomeScreenTest, ALargeStoredLibraryIsReadOnAWorkerAndDrawnOnceRead)
{
    QList<LocalSong> library;
    // 6000 songs are saved straight to the records, each with a real file under the music folder.
    for (int i = 0; i < 6000; ++i) {
        const QString id = QStringLiteral("big%1").arg(i);
        library.append({id, QStringLiteral("Song %1").arg(i), QStringLiteral("Artist"), QStringLiteral("Album"),
            put(inMusic(id + QStringLiteral(".mp3")))});
    }
    settings.records().saveLocalSongs(library);
    page = calm(new HomeScreen(settings, &downloads, player.get(), nullptr, routes, true));
    stack->setFirst(page, QStringLiteral("home"));
    // Its first frame shows the page loading: the list is not read on the UI thread.
    EXPECT_TRUE(page->loading());
    // The wait allows 20000 ms for the worker read and the scan; afterwards all 6000 songs are
    // present and the newest is big5999.
    ASSERT_TRUE(spinUntil([&] { return !page->loading() && !page->scanning(); }, 20000));
    EXPECT_EQ(page->library().size(), 6000);
    EXPECT_EQ(ids(page->recentlyAdded()).first(), QStringLiteral("big5999"));
}

TEST_F(HomeScreenTest, AFirstScanShowsTheSongsOfEachStoredBatchAndEndsWithAll)
{
    // Sixty files, each with different bytes, are found by the page's first scan, since none are
    // stored yet.
    for (int i = 0; i < 60; ++i)
        put(inMusic(QStringLiteral("Artist/t%1.mp3").arg(i)), QByteArray::number(i));
    DownloadService::Limits limits;
    // The limit is lowered to 10 so the first scan stores its songs in more than one batch.
    limits.firstScanBatch = 10;
    downloads.setLimits(limits);
    page = calm(new HomeScreen(settings, &downloads, player.get(), nullptr, routes, true));
    stack->setFirst(page, QStringLiteral("home"));
    // Right after construction nothing is stored, so the label reads "0 songs".
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("librarySize"))->text(), QStringLiteral("0 songs"));
    // Told after the page, which shows each batch as it is stored.
    QStringList shown;
    QList<qsizetype> listed;
    QObject::connect(&downloads, &DownloadService::songsStored, page, [&] {
        shown.append(page->findChild<QLabel*>(QStringLiteral("librarySize"))->text());
        listed.append(page->library().size());
    });
    ASSERT_TRUE(spinUntil([&] { return !page->loading() && !page->scanning(); }));
    // The signal fired twice during the scan: the page showed 10 songs, then 50. The full 60 are
    // only shown once the scan is over.
    EXPECT_EQ(shown, QStringList({QStringLiteral("10 songs"), QStringLiteral("50 songs")}));
    EXPECT_EQ(listed, QList<qsizetype>({10, 50}));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("librarySize"))->text(), QStringLiteral("60 songs"));
    EXPECT_EQ(page->library().size(), 60);
    // The newest song on the page is the last raw record, so the page follows the order in which
    // the scan stored the songs.
    EXPECT_EQ(page->recentlyAdded().first().id, settings.records().getRawLocalSongs().last().id);
}

TEST_F(HomeScreenTest, RecentlyPlayedKeepsExistingFilesAmongTheFirstTwentyIds)
{
    const QList<LocalSong> all = songs(25);
    // Newest first: song 1 was played last.
    for (int i = 25; i >= 1; --i)
        settings.statistics().recordHistory(QString::number(i));
    // Indexes 0 to 2 are songs 1 to 3, the three most recently played, whose files are now gone.
    for (int i = 0; i < 3; ++i)
        QFile::remove(all[i].path);
    open();
    // Songs 1 to 3 are skipped as missing, and the list stops at twelve: ids 4 to 15.
    EXPECT_EQ(ids(page->recentlyPlayed()),
        QStringList({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
            QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
            QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15")}));
    // This removes songs 4 to 19, so among the twenty newest history ids only 20 still has a file;
    // 21 to 25 exist but lie past the twentieth id.
    for (int i = 3; i < 19; ++i)
        QFile::remove(all[i].path);
    reload();
    // Ids after the twentieth are never considered.
    EXPECT_EQ(ids(page->recentlyPlayed()), QStringList({QStringLiteral("20")}));
}

TEST_F(HomeScreenTest, MostPlayedListsOnlyCountedSongsByCount)
{
    songs(4);
    for (int n = 0; n < 3; ++n)
        settings.statistics().recordPlay(QStringLiteral("2"));
    settings.statistics().recordPlay(QStringLiteral("4"));
    open();
    // Song 2 with three plays comes before song 4 with one; songs 1 and 3, never counted, are left
    // out.
    EXPECT_EQ(ids(page->mostPlayed()), QStringList({QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_TRUE(page->drawnSections().contains(QStringLiteral("most")));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("summaryCard")), nullptr);
}

TEST_F(HomeScreenTest, TheGreetingFollowsTheHour)
{
    struct Case {
        int hour;
        const char* key;
    };
    // The boundaries are 5 to 11 for morning, 12 to 17 for afternoon, and 18 through 4, past
    // midnight, for evening.
    for (const Case& c : {Case{4, "good_evening"}, Case{5, "good_morning"}, Case{11, "good_morning"},
             Case{12, "good_afternoon"}, Case{17, "good_afternoon"}, Case{18, "good_evening"}, Case{0, "good_evening"}})
        EXPECT_EQ(HomeScreen::greetingKey(c.hour), QString::fromUtf8(c.key)) << c.hour;
    // The injected clock fixes the time at 12:30, so the drawn greeting is the afternoon text.
    open(nullptr, HomeClock([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 30)); }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("greeting"))->text(), QStringLiteral("Good afternoon"));
}

TEST_F(HomeScreenTest, AFolderFilterHidesTheLikedCardUntilItsFolderEmpties)
{
    const Playlist a = settings.collections().createPlaylist(QStringLiteral("Road"));
    const Playlist b = settings.collections().createPlaylist(QStringLiteral("Work"));
    // Only Road sits in a folder, which is enough for the folder chips to appear.
    settings.collections().setPlaylistFolder(a.id, QStringLiteral("Trips"));
    open();
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("folderChips")), nullptr);
    Access::setFolderFilter(*page, QStringLiteral("Trips"));
    EXPECT_EQ(page->findChild<HomeCard*>(QStringLiteral("likedCard")), nullptr);
    QStringList titles;
    for (HomeCard* card : page->findChildren<HomeCard*>(QStringLiteral("playlistCard")))
        titles.append(card->title());
    EXPECT_EQ(titles, QStringList({QStringLiteral("Road")}));
    // The subtitle joins the folder name and the song count; Road has no songs, hence "Trips · 0".
    EXPECT_EQ(page->findChild<HomeCard*>(QStringLiteral("playlistCard"))->subtitle(), QStringLiteral("Trips · 0"));

    settings.collections().deletePlaylist(a.id);
    // After reload, Trips holds no playlist, so the filter is cleared, the liked card returns, and
    // the chips are gone because no foldered playlist is left.
    reload();
    EXPECT_FALSE(page->folderFilter().has_value());
    EXPECT_NE(page->findChild<HomeCard*>(QStringLiteral("likedCard")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("folderChips")), nullptr);
}

TEST_F(HomeScreenTest, SectionsFollowTheLayoutAndHidingAllLeavesTheHeader)
{
    songs(2);
    // A counted play and a history entry give the most and played sections content, so they can be
    // drawn.
    settings.statistics().recordPlay(QStringLiteral("1"));
    settings.statistics().recordHistory(QStringLiteral("1"));
    HomeLayout layout;
    layout.order = {QStringLiteral("added"), QStringLiteral("most"), QStringLiteral("played"), QStringLiteral("mixes"),
        QStringLiteral("playlists")};
    layout.save(homeStore());
    open();
    EXPECT_EQ(page->drawnSections().first(), QStringLiteral("added"));
    EXPECT_TRUE(page->drawnSections().contains(QStringLiteral("played")));
    // Hiding every default id leaves no section drawn, while the header stays.
    layout.hidden = HomeLayout::defaultOrder();
    Access::applyLayout(*page, layout);
    EXPECT_TRUE(page->drawnSections().isEmpty());
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("homeHeader")), nullptr);
}

TEST_F(HomeScreenTest, ASectionDraggedByItsHandleMovesOnTheSheetAndThePage)
{
    songs(2);
    open();
    page->findChild<IconButton*>(QStringLiteral("customize"))->click();
    ASSERT_TRUE(waitOverlay(1));
    auto* sheet = qobject_cast<HomeCustomizeSheet*>(overlay());
    ASSERT_NE(sheet, nullptr);
    RecyclingList* list = sheet->list();
    // rowAt and the drop positions need a laid-out list, so this waits for the fifth row and a
    // viewport with height.
    ASSERT_TRUE(spinUntil([&] { return list->rowAt(4) != nullptr && list->viewport()->height() > 0; }));
    const int rowHeight = HomeCustomizeSheet::rowHeight;
    // Press the handle of a row, move the mouse as a hand does, let go over a slot.
    const auto drag = [&](int from, int slot) {
        QWidget* handle = list->rowAt(from)->findChild<QWidget*>(QStringLiteral("sectionHandle"));
        ASSERT_NE(handle, nullptr);
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        const int x = list->viewport()->width() / 2;
        // The target point is two pixels below the top edge of the row at index slot; e.g. slot 3
        // with row height h gives y = 3h + 2.
        const QPoint over(x, slot * rowHeight + 2);
        // For row 4 to slot 0 this point is at (4h + 2) / 2, about halfway up the list.
        QTest::mouseMove(list->viewport(), QPoint(x, (from * rowHeight + over.y()) / 2));
        QTest::mouseMove(list->viewport(), over);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, over);
    };
    const auto titles = [&] {
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out.append(list->rowAt(i)->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text());
        return out;
    };

    drag(4, 0);
    const QStringList first{QStringLiteral("added"), QStringLiteral("playlists"), QStringLiteral("mixes"),
        QStringLiteral("played"), QStringLiteral("most")};
    // One drag updates the sheet's layout, the page's layout and drawn order, and the store, and
    // the sheet row titles follow.
    ASSERT_EQ(sheet->layout().order, first);
    EXPECT_EQ(page->layout().order, first);
    EXPECT_EQ(page->drawnSections().first(), QStringLiteral("added"));
    EXPECT_EQ(HomeLayout::load(homeStore()).order, first);
    EXPECT_EQ(titles().first(), QStringLiteral("Recently added"));

    // Counted before removal, slot 3 puts added, taken from index 0, at index 2: after mixes,
    // before played.
    drag(0, 3);
    const QStringList second{QStringLiteral("playlists"), QStringLiteral("mixes"), QStringLiteral("added"),
        QStringLiteral("played"), QStringLiteral("most")};
    ASSERT_EQ(page->layout().order, second);
    EXPECT_EQ(HomeLayout::load(homeStore()).order, second);
    EXPECT_EQ(titles()[2], QStringLiteral("Recently added"));

    // A press and release on a handle without moving changes nothing.
    QWidget* handle = list->rowAt(1)->findChild<QWidget*>(QStringLiteral("sectionHandle"));
    // A press and release with no motion starts no drag and leaves the order unchanged.
    QTest::mouseClick(handle, Qt::LeftButton, {}, handle->rect().center());
    EXPECT_EQ(page->layout().order, second);
    EXPECT_FALSE(list->dragging());
}

TEST_F(HomeScreenTest, AnEditorOpenedFromARowOutlivesRefreshesThatFindChanges)
{
    songs(3);
    open();
    const auto rowOf = [&](const QString& id) -> LocalSongTile* {
        auto* section = page->findChild<QWidget*>(QStringLiteral("section_added"));
        // Searches only the added section, so a tile from another section showing the same song is
        // not returned.
        for (LocalSongTile* tile : section ? section->findChildren<LocalSongTile*>() : QList<LocalSongTile*>()) {
            if (tile->fields().song.id == id)
                return tile;
        }
        return nullptr;
    };
    // Flushes deferred deletes so any widget replaced by a refresh is really gone before the
    // checks run.
    const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    QPointer<LocalSongTile> row = rowOf(QStringLiteral("2"));
    ASSERT_NE(row, nullptr);
    row->choose(QStringLiteral("edit"));
    ASSERT_TRUE(waitOverlay(1));
    QPointer<SongInfoEditor> editor = qobject_cast<SongInfoEditor*>(overlay());
    ASSERT_NE(editor, nullptr);
    editor->titleField()->selectAll();
    // Text is typed before the refreshes so the test can check that the open editor keeps it.
    QTest::keyClicks(editor->titleField(), QStringLiteral("Typed meanwhile"));

    // A counted play changes the history; a new file changes the very section of the row.
    settings.statistics().recordPlay(QStringLiteral("1"));
    settings.statistics().recordHistory(QStringLiteral("1"));
    reload();
    settle();
    EXPECT_TRUE(page->drawnSections().contains(QStringLiteral("played")));
    song(QStringLiteral("4"), QStringLiteral("Song 4"));
    reload();
    settle();
    EXPECT_EQ(page->recentlyAdded().first().id, QStringLiteral("4"));
    // Both refreshes found changes, yet the editor is still the only overlay, keeps its typed
    // title, and the tile for song 2 is the same object.
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(Overlays::count(window.get()), 1);
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Typed meanwhile"));
    EXPECT_EQ(rowOf(QStringLiteral("2")), row.data()) << "an unchanged row is kept";

    // Saving still reaches Home.
    editor->save();
    // Saving closes the overlay; the title then reaches the tile for song 2 on the home page.
    ASSERT_TRUE(waitOverlay(0));
    ASSERT_TRUE(spinUntil([&] {
        return rowOf(QStringLiteral("2"))
            && rowOf(QStringLiteral("2"))->fields().song.title == QStringLiteral("Typed meanwhile");
    }));
}

TEST_F(HomeScreenTest, AnImportedM3uBecomesAPlaylist)
{
    const QList<LocalSong> all = songs(2);
    const QString list = homeFile(QStringLiteral("mix.m3u"));
    // The list has a header, the path of song 2, and a path that does not exist.
    put(list, (QStringLiteral("#EXTM3U\n") + all[1].path + QStringLiteral("\n/nowhere/missing.mp3\n")).toUtf8());
    // The stubbed picker checks that only m3u and m3u8 are offered and returns the list file
    // without showing a dialog.
    dialogs.setOpenPicker([list](QWidget*, QString, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
        EXPECT_EQ(extensions, QStringList({QStringLiteral("m3u"), QStringLiteral("m3u8")}));
        co_return list;
    });
    open();
    await(Access::importPlaylist(*page));
    // One of the two paths matched, so the new playlist holds only song 2, and the message counts
    // found against listed paths.
    EXPECT_EQ(message(), QStringLiteral("\"mix\": 1 of 2 songs found and added."));
    ASSERT_EQ(page->playlists().size(), 1);
    EXPECT_EQ(page->playlists().first().songIds, QStringList({QStringLiteral("2")}));

    dialogs.setOpenPicker([this](QWidget*, QString, QStringList) -> QCoro::Task<std::optional<QString>> {
        // The picker now returns a file that was never written: import fails with a message, and
        // no second playlist is made.
        co_return homeFile(QStringLiteral("gone.m3u"));
    });
    await(Access::importPlaylist(*page));
    EXPECT_EQ(message(), QStringLiteral("Could not import the playlist."));
    EXPECT_EQ(settings.collections().getPlaylists().size(), 1);
}

TEST_F(HomeScreenTest, AProfileSwitchDuringTheScanLoadsTheNewProfile)
{
    ProfileService profiles{homeStore()};
    profiles.load();
    // A song of the first profile outside the music folder: no scan of the new profile finds it.
    const QString elsewhere = put(homeFile(QStringLiteral("elsewhere/old.mp3")));
    settings.records().addLocalSong(
        {QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("A"), QStringLiteral("B"), elsewhere});
    page = calm(new HomeScreen(settings, &downloads, player.get(), &profiles, routes, true));
    stack->setFirst(page, QStringLiteral("home"));
    // The new profile is created while the page's first load and scan are still running.
    profiles.create(QStringLiteral("Second"), true);
    ASSERT_TRUE(spinUntil([&] { return !page->loading() && !page->scanning(); }));
    QCoreApplication::processEvents();
    // After everything settles the library is empty, so the page ended on the new profile's data
    // rather than the old song.
    EXPECT_TRUE(page->library().isEmpty());
}

TEST_F(HomeScreenTest, CardsPushTheirPagesAndAClosedPlaylistReloads)
{
    songs(1);
    // One counted play is enough for the summary card to be drawn.
    settings.statistics().recordPlay(QStringLiteral("1"));
    open();
    auto* summary = page->findChild<QWidget*>(QStringLiteral("summaryCard"));
    ASSERT_NE(summary, nullptr);
    QTest::mouseClick(summary, Qt::LeftButton);
    EXPECT_EQ(stack->topName(), QStringLiteral("summary"));
    stack->pop();
    // Popping is waited on until only home is left on the stack.
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1; }));

    page->findChild<HomeCard*>(QStringLiteral("likedCard"))->click();
    EXPECT_EQ(stack->topName(), QStringLiteral("playlist"));
    // The playlist is created while the liked playlist page is on top; after the pop, home shows
    // it without an explicit reload.
    settings.collections().createPlaylist(QStringLiteral("Made meanwhile"));
    stack->pop();
    EXPECT_TRUE(spinUntil([&] { return page->playlists().size() == 1; }));
}

TEST_F(HomeScreenTest, APollThatFindsNothingNewKeepsTheDrawnPage)
{
    songs(3);
    open();
    // A QPointer reads null once the carousel is destroyed, which tells a rebuilt section from a
    // kept one.
    QPointer<HomeCarousel> carousel = page->findChild<HomeCarousel*>();
    ASSERT_NE(carousel, nullptr);
    reload();
    // A reload with no changes keeps the same carousel even after deferred deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(carousel.isNull());
    song(QStringLiteral("4"), QStringLiteral("Song 4"));
    reload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once a new song makes the list differ, the carousel is replaced and song 4 comes first.
    EXPECT_TRUE(carousel.isNull());
    EXPECT_EQ(page->recentlyAdded().first().id, QStringLiteral("4"));
}

} // namespace

// The page and its strips are see-through: the backdrop behind the shell shows between the
// sections and beside the cards.
TEST_F(HomeScreenTest, TheBackdropShowsThroughThePageAndItsStrips)
{
    open();
    const QColor backdrop(0xFF, 0x00, 0xFF);
    // The image starts filled with magenta. DrawChildren renders without the window background, so
    // any pixel the page and its children leave unpainted keeps the fill.
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    page->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* liked = page->findChild<HomeCard*>(QStringLiteral("likedCard"));
    ASSERT_NE(liked, nullptr);
    const QPoint card = liked->mapTo(page, liked->rect().center());
    // Sixty pixels in from the right edge, on the card's centre line, lies beside the cards in the
    // strip; four pixels above the card's top lies above the strip.
    const QPoint besideTheCards(page->width() - 60, card.y());
    const QPoint aboveTheStrip(page->width() - 60, liked->mapTo(page, QPoint(0, 0)).y() - 4);
    EXPECT_EQ(image.pixelColor(besideTheCards), backdrop);
    EXPECT_EQ(image.pixelColor(aboveTheStrip), backdrop);
    // The card's centre must differ from the fill, so the card itself draws something there.
    EXPECT_NE(image.pixelColor(card), backdrop);
}
