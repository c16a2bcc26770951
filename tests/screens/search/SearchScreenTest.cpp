/*
 * Tests the search screen against a fake music server and the library fixture's local songs. The
 * static helpers for queries, matching and server addresses are checked directly. The screen tests
 * build a SearchScreen that shares one TextController with the test, so setting its text filters
 * results in library mode (0) and in server mode (1). SearchScreenAccess reaches the screen's
 * private members: mode, history timer, loading, download, like, delete and its ServerApi. Request
 * counts on the fake's peer show when a mode switch reloads, and overlays answer the delete
 * confirmation.
 */
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QScrollArea>
#include <QScrollBar>

#include "fakes/FakeMusicServer.h"
#include "screens/library/LibraryUiFixture.h"
#include "screens/search/SearchScreen.h"
#include "services/library/DownloadService.h"
#include "services/store/ProfileService.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/text/TextController.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/library/SongTile.h"

// Each static forwards to a private SearchScreen member, so tests can drive these paths without
// clicking through the UI.
struct SearchScreenAccess {
    static void setMode(SearchScreen& s, int mode) { s.setMode(mode); }
    static QTimer& historyTimer(SearchScreen& s) { return s.m_historyTimer; }
    static void fireHistory(SearchScreen& s)
    {
        // Records at once instead of waiting out the timer; stopping it first keeps it from firing
        // again later.
        s.m_historyTimer.stop();
        s.recordHistory();
    }
    static QCoro::Task<> load(SearchScreen& s, bool scan) { return s.load(scan); }
    static QCoro::Task<> download(SearchScreen& s, const Song& song) { return s.downloadSong(song); }
    static void toggleFavorite(SearchScreen& s, const Song& song) { s.toggleFavorite(song.id, song); }
    static QCoro::Task<> deleteSong(SearchScreen& s, const LocalSong& song) { return s.deleteSong(song); }
    static bool historyShown(SearchScreen& s) { return s.m_historyBar->isVisibleTo(&s); }
    static ServerApi& server(SearchScreen& s) { return s.m_server; }
};

namespace {

using namespace tavix::test;
using Access = SearchScreenAccess;

TEST(SearchMatchTest, ServerAddressesCompareByPartsNotByText)
{
    // Each row holds a stream URL, a server address and whether the stream counts as under that
    // server.
    struct Case {
        const char* stream;
        const char* server;
        bool under;
    };
    // Rows cover a port that shares a text prefix (30001 vs 3000), case in scheme and host plus a
    // trailing slash, port 80 spelled out for http, http:443 against an https stream, a path
    // prefix that breaks mid-segment, a path with a trailing slash, and another host.
    const Case cases[] = {
        {"http://127.0.0.1:3000/api/songs/a/stream", "http://127.0.0.1:3000", true},
        {"http://127.0.0.1:30001/api/songs/a/stream", "http://127.0.0.1:3000", false},
        {"HTTP://Music.Local:3000/a", "http://music.local:3000/", true},
        {"http://music.local/a", "http://music.local:80", true},
        {"https://music.local/a", "http://music.local:443", false},
        {"http://music.local/musicx/a", "http://music.local/music", false},
        {"http://music.local/music/a", "http://music.local/music/", true},
        {"http://other.local:3000/a", "http://music.local:3000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchScreen::isUnderServer(QString::fromUtf8(c.stream), QString::fromUtf8(c.server)), c.under)
            << c.stream << " under " << c.server;
}

TEST(SearchMatchTest, OnePieceOfTextInTitleArtistOrAlbum)
{
    // queryOf trims and lowercases, so "  ROAD " becomes "road".
    const QString q = SearchScreen::queryOf(QStringLiteral("  ROAD "));
    EXPECT_EQ(q, QStringLiteral("road"));
    EXPECT_TRUE(SearchScreen::matches(q, QStringLiteral("Long Road"), QStringLiteral(""), QStringLiteral("")));
    EXPECT_TRUE(SearchScreen::matches(q, QStringLiteral(""), QStringLiteral("Roadies"), QStringLiteral("")));
    EXPECT_TRUE(SearchScreen::matches(q, QStringLiteral(""), QStringLiteral(""), QStringLiteral("On the road")));
    // The query matches as one substring, so "long road" misses "Road long" although both words
    // appear in it.
    EXPECT_FALSE(SearchScreen::matches(SearchScreen::queryOf(QStringLiteral("long road")), QStringLiteral("Road long"),
        QStringLiteral(""), QStringLiteral("")));
    // An empty query matches anything.
    EXPECT_TRUE(SearchScreen::matches(QString(), QStringLiteral("anything"), QStringLiteral(""), QStringLiteral("")));
}

class SearchScreenTest : public LibraryUiTest {
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        // Points the stored server address at the fake and gives it three songs: two titles
        // contain "road" and two share the artist "Band".
        settings.servers().setServerAddress(server.baseUrl());
        server.addSong(
            QStringLiteral("s1"), QStringLiteral("Road Song"), QStringLiteral("Band"), QByteArrayLiteral("bytes-one"));
        server.addSong(
            QStringLiteral("s2"), QStringLiteral("Other"), QStringLiteral("Band"), QByteArrayLiteral("bytes-two"));
        server.addSong(QStringLiteral("s3"), QStringLiteral("Roadhouse"), QStringLiteral("Else"),
            QByteArrayLiteral("bytes-three"));
    }
    void TearDown() override
    {
        page.reset();
        LibraryUiTest::TearDown();
    }
    SearchScreen* open(ProfileService* profiles = nullptr)
    {
        // Uses the fixture's download service, player and the shared search text; profiles stay
        // null unless a test passes a ProfileService.
        page =
            std::make_unique<SearchScreen>(settings, &downloads, player.get(), profiles, &search, true, window.get());
        calm(page.get());
        ServerApi::Limits limits;
        // Sets the songsMs limit on the screen's own ServerApi to 3000 before the screen is shown.
        limits.songsMs = 3000;
        Access::server(*page).setLimits(limits);
        page->resize(window->size());
        page->show();
        // Waits for the first local load to end, so each test starts from settled library results.
        EXPECT_TRUE(spinUntil([&] { return !page->loading(); }));
        return page.get();
    }
    void toServer()
    {
        // Mode 1 is server mode; entering it starts a song list load that this waits out.
        Access::setMode(*page, 1);
        EXPECT_TRUE(spinUntil([&] { return !page->serverLoading(); }));
    }
    QStringList localTitles() const
    {
        QStringList out;
        for (const LocalSong& s : page->localResults())
            out.append(s.title);
        return out;
    }
    QStringList serverTitles() const
    {
        QStringList out;
        for (const Song& s : page->serverResults())
            out.append(s.title);
        return out;
    }
    // Counts requests the fake saw on the song list path; the reload tests compare this count
    // before and after mode switches.
    qsizetype songListRequests() { return server.peer().requestsTo(QStringLiteral("/api/songs")).size(); }

    FakeMusicServer server;
    DownloadService downloads{chain, homeSettings()};
    TextController search;
    std::unique_ptr<SearchScreen> page;
};

TEST_F(SearchScreenTest, ResultsFollowTheSharedTextAcrossReloadsAndModes)
{
    // "a" matches "road" by title and "b" only through its third field; "c" matches nothing.
    song(QStringLiteral("a"), QStringLiteral("Road Trip"));
    song(QStringLiteral("b"), QStringLiteral("Quiet"), QStringLiteral("Roadrunner"));
    song(QStringLiteral("c"), QStringLiteral("Silence"), QStringLiteral("X"), QStringLiteral("Nothing"));
    open();
    EXPECT_EQ(
        localTitles(), QStringList({QStringLiteral("Road Trip"), QStringLiteral("Quiet"), QStringLiteral("Silence")}));

    search.setText(QStringLiteral("road"));
    EXPECT_EQ(localTitles(), QStringList({QStringLiteral("Road Trip"), QStringLiteral("Quiet")}));
    song(QStringLiteral("d"), QStringLiteral("Back Roads"));
    // A reload keeps the current text, so the new "Back Roads" shows without setting the text
    // again.
    await(Access::load(*page, false));
    EXPECT_EQ(localTitles(),
        QStringList({QStringLiteral("Road Trip"), QStringLiteral("Quiet"), QStringLiteral("Back Roads")}));

    toServer();
    // Of the fake's three songs, "Road Song" and "Roadhouse" contain "road"; "Other" does not.
    EXPECT_EQ(serverTitles(), QStringList({QStringLiteral("Road Song"), QStringLiteral("Roadhouse")}));
    search.setText(QStringLiteral("other"));
    EXPECT_EQ(serverTitles(), QStringList({QStringLiteral("Other")}));
    // Back in library mode the text "other" still applies, so no local song matches and the body
    // shows its no-results page.
    Access::setMode(*page, 0);
    EXPECT_TRUE(localTitles().isEmpty());
    EXPECT_EQ(page->findChild<QStackedWidget*>(QStringLiteral("libraryBody"))->currentIndex(), 1); // "no_results"
}

TEST_F(SearchScreenTest, ANewTextStartsTheResultsAtTheirTop)
{
    QList<LocalSong> songs;
    // 600 local songs give the list enough height to scroll far from the top.
    for (int i = 0; i < 600; ++i)
        songs.append(LocalSong{QString(QStringLiteral("local_%1")).arg(i), QString(QStringLiteral("Song %1")).arg(i),
            QStringLiteral("A"), QStringLiteral("B"), QString(QStringLiteral("/nowhere/%1.mp3")).arg(i)});
    settings.records().saveLocalSongs(songs);
    // Built without a download service or profiles, unlike open().
    page = std::make_unique<SearchScreen>(settings, nullptr, player.get(), nullptr, &search, true, window.get());
    calm(page.get());
    page->resize(window->size());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return !page->loading() && page->localResults().size() == 600; }));
    auto* list = page->findChild<RecyclingList*>(QStringLiteral("localResults"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    // "1" still matches many titles (Song 1, Song 10, Song 100 and more), so the list can still
    // scroll; the checks are that it returned to 0 and that row 0 is bound.
    search.setText(QStringLiteral("1"));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(list->boundIndexes().contains(0));
}

TEST_F(SearchScreenTest, TheServerChipReloadsOnlyWhenComingFromTheLibrary)
{
    open();
    toServer();
    // Entering server mode sends one request, and setting mode 1 again while already there sends
    // none.
    EXPECT_EQ(songListRequests(), 1);
    Access::setMode(*page, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(songListRequests(), 1);
    Access::setMode(*page, 0);
    toServer();
    // Leaving for the library and returning loads again, making two requests.
    EXPECT_EQ(songListRequests(), 2);
}

TEST_F(SearchScreenTest, HistoryRecordsTheSettledTextOnly)
{
    open();
    QTimer& timer = Access::historyTimer(*page);
    // Three quick edits leave one single-shot 1800 ms timer running, so only the last text,
    // "road", is recorded.
    for (const char* text : {"ro", "roa", "road"})
        search.setText(QString::fromUtf8(text));
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 1800);
    Access::fireHistory(*page);
    EXPECT_EQ(page->history(), QStringList({QStringLiteral("road")}));

    search.setText(QStringLiteral(" a "));
    // For " a " the timer does not start, so nothing new would be recorded.
    EXPECT_FALSE(timer.isActive());
    // Server mode records too.
    toServer();
    search.setText(QStringLiteral("band"));
    EXPECT_TRUE(timer.isActive());
    Access::fireHistory(*page);
    // The newest entry comes first: "band" before "road".
    EXPECT_EQ(page->history(), QStringList({QStringLiteral("band"), QStringLiteral("road")}));
}

TEST_F(SearchScreenTest, TheHistoryBarShowsOnlyForABlankTextInLibraryMode)
{
    song(QStringLiteral("a"), QStringLiteral("Road Trip"));
    // Two stored queries; the later one, "trip", shows as the first chip.
    settings.statistics().addSearchQuery(QStringLiteral("road"));
    settings.statistics().addSearchQuery(QStringLiteral("trip"));
    open();
    EXPECT_TRUE(Access::historyShown(*page));
    // Text made only of spaces still counts as blank and keeps the bar.
    search.setText(QStringLiteral("  "));
    EXPECT_TRUE(Access::historyShown(*page));
    search.setText(QStringLiteral(" r"));
    EXPECT_FALSE(Access::historyShown(*page));
    search.clear();
    toServer();
    // Server mode hides the bar even with blank text; returning to the library shows it again.
    EXPECT_FALSE(Access::historyShown(*page));
    Access::setMode(*page, 0);
    EXPECT_TRUE(Access::historyShown(*page));

    // A chip sets the shared text; its close mark and "clear" forget texts.
    auto* chip = page->findChildren<QPushButton*>(QStringLiteral("historyUse")).value(0);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("trip"));
    chip->click();
    EXPECT_EQ(search.text(), QStringLiteral("trip"));
    // Using a chip puts the cursor at the end of its text, 4 for "trip".
    EXPECT_EQ(search.cursor(), 4);
    search.clear();
    // Events run before each lookup, so the bar matches the cleared text and then the removed
    // entry.
    QCoreApplication::processEvents();
    page->findChildren<IconButton*>(QStringLiteral("historyRemove")).value(0)->click();
    // Removing the first chip forgets "trip" and leaves only "road".
    EXPECT_EQ(settings.statistics().getSearchHistory(), QStringList({QStringLiteral("road")}));
    QCoreApplication::processEvents();
    page->findChild<QPushButton*>(QStringLiteral("historyClear"))->click();
    EXPECT_TRUE(settings.statistics().getSearchHistory().isEmpty());
    EXPECT_FALSE(Access::historyShown(*page));
}

TEST_F(SearchScreenTest, ADoubleTapDownloadsOnce)
{
    open();
    toServer();
    const Song first = page->serverResults().first();
    // Two downloads of the same song start before either is awaited; while they run s1 is
    // downloading, and the fake must see a single file request.
    auto one = Access::download(*page, first);
    auto two = Access::download(*page, first);
    EXPECT_TRUE(page->downloading().contains(QStringLiteral("s1")));
    await(std::move(one));
    await(std::move(two));
    EXPECT_EQ(server.peer().requestsTo(QStringLiteral("/api/songs/s1/file")).size(), 1);
    EXPECT_TRUE(page->downloaded().contains(QStringLiteral("s1")));
    EXPECT_FALSE(page->downloading().contains(QStringLiteral("s1")));
    // Success shows the quoted title and adds exactly one local song record.
    EXPECT_EQ(message(), QStringLiteral("\"Road Song\" downloaded"));
    EXPECT_EQ(settings.records().getLocalSongs().size(), 1);

    // A 500 on s2's file makes the download fail: a failure message, and s2 ends neither
    // downloading nor downloaded.
    server.peer().on("GET", QStringLiteral("/api/songs/s2/file")).reply(500);
    await(Access::download(*page, page->serverResults()[1]));
    EXPECT_EQ(message(), QStringLiteral("Download failed."));
    EXPECT_FALSE(page->downloading().contains(QStringLiteral("s2")));
    EXPECT_FALSE(page->downloaded().contains(QStringLiteral("s2")));
}

TEST_F(SearchScreenTest, LikingStoresOnlySongsOfOtherAddresses)
{
    // The server's address is a prefix of this one as text, but another port.
    settings.servers().setServerAddress(server.baseUrl());
    Song near;
    near.id = QStringLiteral("near");
    near.title = QStringLiteral("Near");
    // Appending "1" to the base address lengthens its port, as 3000 becomes 30001 in the address
    // table above.
    near.streamUrl = server.baseUrl() + QStringLiteral("1/api/songs/near/stream");
    open();
    toServer();
    // Liking a song of the configured server marks it liked but does not store it as a streamed
    // song.
    Access::toggleFavorite(*page, page->serverResults().first());
    EXPECT_TRUE(page->liked().contains(QStringLiteral("s1")));
    EXPECT_FALSE(settings.collections().getStreamedSongs().contains(QStringLiteral("s1")));
    Access::toggleFavorite(*page, near);
    // A song from another address is stored as streamed and its id joins the favorites.
    EXPECT_TRUE(settings.collections().getStreamedSongs().contains(QStringLiteral("near")));
    EXPECT_TRUE(settings.collections().getFavoriteIdsSet().contains(QStringLiteral("near")));
    // Unliking stores nothing more and takes the like away.
    Access::toggleFavorite(*page, near);
    EXPECT_FALSE(settings.collections().getFavoriteIdsSet().contains(QStringLiteral("near")));
}

TEST_F(SearchScreenTest, AnUnreachableServerOffersARefresh)
{
    // The song list answers 503, so entering server mode ends in the error state.
    server.peer().on("GET", QStringLiteral("/api/songs")).reply(503);
    open();
    toServer();
    EXPECT_TRUE(page->serverError());
    // Index 1 of the server body holds the error message and the refresh button.
    EXPECT_EQ(page->findChild<QStackedWidget*>(QStringLiteral("serverBody"))->currentIndex(), 1);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("serverMessage"))->text(),
        QStringLiteral("Could not reach the music server. Check the address in Settings."));
    // Replaces the 503 handler with one that returns the fake's songs, so the refresh succeeds.
    server.peer()
        .on("GET", QStringLiteral("/api/songs"))
        .replyJson(200, QJsonObject{{QStringLiteral("songs"), server.songs()}});
    page->findChild<QPushButton*>(QStringLiteral("serverRefresh"))->click();
    EXPECT_TRUE(spinUntil([&] { return !page->serverLoading(); }));
    EXPECT_FALSE(page->serverError());
    EXPECT_EQ(page->serverResults().size(), 3);
    // Both the result model and the visible list hold all three songs.
    EXPECT_EQ(page->findChild<RecyclingList*>(QStringLiteral("serverResults"))->count(), 3);
}

TEST_F(SearchScreenTest, AProfileChangeDuringAServerLoadEndsItAndLoadsAgain)
{
    ProfileService profiles{homeStore()};
    profiles.load();
    open(&profiles);
    // Delays the reply head by 300, so the profile change lands while the first request is still
    // open.
    server.peer()
        .on("GET", QStringLiteral("/api/songs"))
        .handle([this](const PeerRequest&) {
            return PeerReply::json(200, QJsonObject{{QStringLiteral("songs"), server.songs()}});
        })
        .delayHead(300);
    Access::setMode(*page, 1);
    ASSERT_TRUE(server.peer().waitForRequests(1));
    profiles.create(QStringLiteral("Second"), true);
    // The wait needs a second song list request and loading to be over; the results then have all
    // three songs and no error is left over from the ended load.
    EXPECT_TRUE(spinUntil([&] { return songListRequests() == 2 && !page->serverLoading(); }));
    EXPECT_FALSE(page->serverError());
    EXPECT_EQ(page->serverResults().size(), 3);
}

TEST_F(SearchScreenTest, TheClearButtonEmptiesTheSharedText)
{
    open();
    search.setText(QStringLiteral("abc"));
    auto* clear = page->findChild<IconButton*>(QStringLiteral("clearSearch"));
    // The clear button is visible only while there is text.
    EXPECT_TRUE(clear->isVisibleTo(page.get()));
    clear->click();
    EXPECT_EQ(search.text(), QStringLiteral(""));
    EXPECT_FALSE(clear->isVisibleTo(page.get()));
    // Clearing also empties the visible field, as it shows the same shared text.
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("searchField"))->text(), QStringLiteral(""));
    // The page lets go of the shared text when it goes; the text stays the root's.
    search.setText(QStringLiteral("keep"));
    page.reset();
    search.setText(QStringLiteral("after"));
    // After the page is destroyed the controller still takes and keeps text.
    EXPECT_EQ(search.text(), QStringLiteral("after"));
}

TEST_F(SearchScreenTest, DeletingAsksFirstAndTheResultsKeepTheText)
{
    const LocalSong first = song(QStringLiteral("a"), QStringLiteral("Road Trip"));
    song(QStringLiteral("b"), QStringLiteral("Road Two"));
    song(QStringLiteral("c"), QStringLiteral("Other"));
    open();
    search.setText(QStringLiteral("road"));
    auto cancelled = Access::deleteSong(*page, first);
    // Deleting first shows a confirmation overlay; Cancel leaves the file on disk.
    ASSERT_TRUE(waitOverlay(1));
    click(buttonWithText(overlay(), QStringLiteral("Cancel")));
    await(std::move(cancelled));
    EXPECT_TRUE(QFile::exists(first.path));

    auto deleting = Access::deleteSong(*page, first);
    ASSERT_TRUE(waitOverlay(1));
    click(buttonWithText(overlay(), QStringLiteral("Delete")));
    await(std::move(deleting));
    EXPECT_FALSE(QFile::exists(first.path));
    // After the delete the "road" filter still applies, so only "Road Two" remains.
    EXPECT_EQ(localTitles(), QStringList({QStringLiteral("Road Two")}));
}

} // namespace
