/*
 * Tests SongDownloaderPanel on the download-flow fixture. It covers the layout switch at width
 * 560, the quota and premium cards, progress and time estimates, the staff error log and the
 * summary, and the search card's latest-wins search and its survival across accent and locale
 * changes. It also covers the Spotify keys dialog and End/Home scrolling. makePanel must run
 * first; show pushes a DownloadFlowState straight into the panel's flow through showPreview, so
 * most checks need no real download. texts and hasCard read back only what is visible inside the
 * panel.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "services/downloads/DownloadFlowFixture.h"
#include "screens/downloader/DownloadProgressBar.h"
#include "screens/downloader/SongDownloaderPanel.h"
#include "screens/downloader/SongSearchCard.h"
#include "services/locale/LocaleController.h"
#include "services/locale/LocaleScope.h"
#include "services/search/MusicSearch.h"
#include "widgets/kit/overlays/MessageBar.h"

using namespace tavix::test;

namespace {

// Every panel gets this accent, and the tests look for its hex name in style sheets.
const QColor accent(0x1D, 0xB9, 0x54);

class SongDownloaderPanelTest : public DownloadFlowTest {
protected:
    // A new window replaces any previous one and takes the old panel with it. The width decides
    // between the narrow and wide layouts.
    SongDownloaderPanel* makePanel(int width = 800)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 1400);
        panel = new SongDownloaderPanel(
            &downloads, &accounts, settings, nullptr, homeFile(QStringLiteral("tools")), accent, window.get());
        window->show();
        return panel;
    }
    // signedIn and staff are passed along with the state, so one state can be shown as a
    // signed-out, plain or staff user.
    void show(const DownloadFlowState& state, bool signedIn = true, bool staff = false)
    {
        panel->flow()->showPreview(state, signedIn, staff);
    }
    // Gathers visible non-empty label texts, then the texts of visible push buttons.
    // isVisibleTo(panel) skips hidden cards even while the window itself is hidden.
    QStringList texts() const
    {
        QStringList all;
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->isVisibleTo(panel))
                all.append(label->text());
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->isVisibleTo(panel))
                all.append(button->text());
        return all;
    }
    // False both when the card was never created and when it exists but is hidden.
    bool hasCard(const char* name) const
    {
        QWidget* card = panel->findChild<QWidget*>(QLatin1String(name));
        return card && card->isVisibleTo(panel);
    }

    std::unique_ptr<QWidget> window;
    SongDownloaderPanel* panel = nullptr;
};

} // namespace

// At 559 the quota area is stacked. At 560 it is wide, and the stacked card is gone entirely
// rather than just hidden.
TEST_F(SongDownloaderPanelTest, TheQuotaAreaTakesTwoColumnsFrom560)
{
    makePanel(559);
    EXPECT_FALSE(panel->wide());
    EXPECT_TRUE(hasCard("quotaStacked"));
    window->resize(560, 1400);
    panel->resize(560, 1400);
    EXPECT_TRUE(panel->wide());
    EXPECT_TRUE(hasCard("quotaWide"));
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("quotaStacked")));
}

TEST_F(SongDownloaderPanelTest, TheTwoQuotaColumnsAreEqualFrom560)
{
    makePanel(560);
    show(DownloadFlowState{}, false); // the free offer: the widest premium card
    // For each width the spin waits until the layout has settled: both cards exist, the premium
    // card has a width, and the row is at least twice the left column. Only then are the columns
    // compared, within one pixel for uneven splits.
    for (const int width : {560, 600, 700, 800, 1100}) {
        window->resize(width, 1400);
        panel->resize(width, 1400);
        QWidget* left = nullptr;
        QWidget* premium = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            left = panel->findChild<QWidget*>(QStringLiteral("quotaLeft"));
            premium = panel->findChild<QWidget*>(QStringLiteral("premiumCard"));
            return left && premium && premium->width() > 0 && left->parentWidget()->width() >= 2 * left->width();
        })) << width;
        EXPECT_LE(std::abs(left->width() - premium->width()), 1) << width;
        EXPECT_EQ(left->height(), premium->height()) << width;
        EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("todayCard"))->width(), left->width()) << width;
        // Nothing of the premium card is cut: its content fits the column.
        EXPECT_LE(premium->minimumSizeHint().width(), premium->width()) << width;
        // heightForWidth confirms the wrapped content fits the card's height at that width.
        EXPECT_GE(premium->height(), premium->heightForWidth(premium->width())) << width;
    }
}

// remaining scales elapsed time by fraction done. At 0.25 after 30 s the total is 120 s, so 90 s
// are left, shown as "1:30". At 0.03 the total is 1000 s and 970 s are left, shown as "16:10". The
// cases expect no estimate at a fraction of 0.02, at 1.0, and after only one second.
TEST_F(SongDownloaderPanelTest, TimeEstimatesAndTheirFormat)
{
    const QDateTime start(QDate(2026, 1, 1), QTime(10, 0));
    const struct {
        double f;
        int elapsed;
        QString shown;
    } cases[] = {{0.25, 30, QStringLiteral("1:30")}, {0.02, 30, QStringLiteral("")},
        {0.03, 30, QStringLiteral("16:10")}, {1.0, 30, QStringLiteral("")}, {0.5, 1, QStringLiteral("")},
        {0.5, 2, QStringLiteral("0:02")}};
    for (const auto& c : cases) {
        const auto left = SongDownloaderPanel::remaining(start, c.f, start.addSecs(c.elapsed));
        EXPECT_EQ(left ? SongDownloaderPanel::fmtDuration(*left) : QString(), c.shown) << c.f << " " << c.elapsed;
    }
    EXPECT_FALSE(SongDownloaderPanel::remaining(std::nullopt, 0.5, start));
    EXPECT_FALSE(SongDownloaderPanel::remaining(start, std::nullopt, start.addSecs(60)));
    // Hours appear only when needed, so 3725 s reads "1:02:05". Fractional seconds are floored:
    // 59.9 gives "0:59".
    EXPECT_EQ(SongDownloaderPanel::fmtDuration(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(SongDownloaderPanel::fmtDuration(59.9), QStringLiteral("0:59"));
    EXPECT_EQ(SongDownloaderPanel::fmtDuration(600), QStringLiteral("10:00"));
}

TEST_F(SongDownloaderPanelTest, TheProgressLineShowsSongsAndAFlooredPercentage)
{
    makePanel();
    EXPECT_FALSE(hasCard("progressCard"));
    const struct {
        int total, done;
        std::optional<double> fraction;
        QString line;
    } cases[] = {{0, 0, std::nullopt, QStringLiteral("Finding the song…")}, {1, 0, 0.5, QStringLiteral("%50")},
        {1, 0, 0.999, QStringLiteral("%99")}, {1, 0, 0.29, QStringLiteral("%29")},
        {4, 1, std::nullopt, QStringLiteral("1 / 4 songs  ·  %25")},
        {4, 0, std::nullopt, QStringLiteral("0 / 4 songs")}};
    for (const auto& c : cases) {
        DownloadFlowState state;
        state.busy = true;
        // The status carries markup so the check below can confirm it is rendered as plain text.
        state.status = QStringLiteral("<b>spotDL</b> line");
        state.total = c.total;
        state.done = c.done;
        state.fraction = c.fraction;
        show(state);
        EXPECT_TRUE(hasCard("progressCard"));
        EXPECT_EQ(panel->progressLine(), c.line);
        // The progress bar has a target exactly when the flow computes an overall fraction.
        EXPECT_EQ(panel->findChild<DownloadProgressBar*>(QStringLiteral("progressBar"))->target().has_value(),
            panel->flow()->overall().has_value());
    }
    // Busy disables the link row and the search card's buttons; the status stays plain text.
    EXPECT_FALSE(panel->linkField()->isEnabled());
    EXPECT_FALSE(panel->findChild<QPushButton*>(QStringLiteral("download"))->isEnabled());
    EXPECT_TRUE(panel->searchCard()->busy());
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("status"))->textFormat(), Qt::PlainText);
    show(DownloadFlowState{});
    EXPECT_FALSE(hasCard("progressCard"));
    EXPECT_TRUE(panel->linkField()->isEnabled());
}

TEST_F(SongDownloaderPanelTest, QuotaAndPremiumCardsFollowTheQuota)
{
    makePanel();
    // Signed out: the sign-in line and the free offer with five of each.
    show(DownloadFlowState{}, false);
    QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Sign in to your Tavix Music account to use Song Downloader.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Free: 5 songs a day · Premium: unlimited, albums and playlists")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Watch an ad, get +5 downloads")));
    // Watching an ad is offered but disabled while signed out.
    EXPECT_FALSE(panel->findChild<QPushButton*>(QStringLiteral("watchAd"))->isEnabled());

    DownloadFlowState state;
    DownloadQuota q;
    q.used = 2;
    state.quota = q;
    show(state);
    // With 2 used and the limit at its default, the bar is full and the remaining count shows 0.
    // Its colour is matched through the hex name in the style sheet.
    EXPECT_EQ(panel->findChild<DownloadProgressBar*>(QStringLiteral("quotaBar"))->target().value_or(0), 1.0);
    EXPECT_TRUE(texts().contains(QStringLiteral("2 of 0 used today")))
        << texts().join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("remaining"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("remaining"))
                    ->styleSheet()
                    .contains(QColor::fromRgba(0xFFEF5350).name().mid(1)));

    // With 2 used of a limit of 4, the bar is at half and the remaining count takes the accent
    // colour.
    q.limit = 4;
    q.remaining = 1;
    state.quota = q;
    show(state);
    EXPECT_EQ(panel->findChild<DownloadProgressBar*>(QStringLiteral("quotaBar"))->target().value_or(0), 0.5);
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("remaining"))->styleSheet().contains(accent.name().mid(1)));

    q.premium = true;
    q.unlimited = true;
    state.quota = q;
    show(state);
    shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Premium is active")));
    // Without premiumUntil no "Active until" line appears.
    EXPECT_FALSE(shown.filter(QStringLiteral("Active until")).size());
    q.premiumUntil = QDateTime(QDate(2026, 9, 4), QTime(12, 0));
    state.quota = q;
    show(state);
    EXPECT_TRUE(texts().contains(QStringLiteral("Active until 04.09.2026")));

    // Premium off while unlimited is still set and the role is cleared: the expected texts are the
    // "Tester" label and a plain count of songs used today.
    q.premium = false;
    q.role = std::nullopt;
    state.quota = q;
    show(state);
    shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Tester")));
    EXPECT_TRUE(shown.contains(QStringLiteral("2 · Songs downloaded today")));
}

TEST_F(SongDownloaderPanelTest, TheErrorLogIsForStaffWithEntriesAndTheSummaryCloses)
{
    makePanel();
    DownloadFlowState state;
    // A staff view with no entries shows no log. Entries shown to a non-staff view stay hidden
    // too.
    show(state, true, true);
    EXPECT_FALSE(hasCard("errorLogCard"));
    state.errorLog = {QStringLiteral("[09:00:00] a\n<b>x</b>"), QStringLiteral("[08:00:00] b\ny")};
    show(state, true, false);
    EXPECT_FALSE(hasCard("errorLogCard"));
    show(state, true, true);
    ASSERT_TRUE(hasCard("errorLogCard"));
    // Entries are joined with a blank line, and their markup stays literal text.
    EXPECT_EQ(panel->findChild<QTextEdit*>(QStringLiteral("errorLog"))->toPlainText(),
        QStringLiteral("[09:00:00] a\n<b>x</b>\n\n[08:00:00] b\ny"));

    // The summary card waits until the run is no longer busy. Failed names are shown as bullet
    // lines.
    state.summaryOk = 3;
    state.summaryTotal = 5;
    state.summaryFailed = {QStringLiteral("A - One"), QStringLiteral("B - Two")};
    state.busy = true;
    show(state);
    EXPECT_FALSE(hasCard("summaryCard"));
    state.busy = false;
    show(state);
    ASSERT_TRUE(hasCard("summaryCard"));
    EXPECT_EQ(panel->findChild<QTextEdit*>(QStringLiteral("failedNames"))->toPlainText(),
        QStringLiteral("• A - One\n• B - Two"));
    EXPECT_TRUE(texts().contains(QStringLiteral("3 of 5 songs downloaded")));
    panel->findChild<QAbstractButton*>(QStringLiteral("closeSummary"))->click();
    // Closing hides the card while the flow's state keeps its counts.
    EXPECT_FALSE(hasCard("summaryCard"));
    EXPECT_EQ(panel->flow()->state().summaryOk, 3);
}

// Quota is requested once when the panel is created for a signed-in user. A run started while the
// panel is hidden still finishes, and the unplayable video leads to one refund request and a
// message on the panel. The spin allows 10 s.
TEST_F(SongDownloaderPanelTest, ARunEndsWhileAnotherTabShowsAndTheQuotaLoadsAtCreation)
{
    signInUser(QStringLiteral("u1"));
    makePanel();
    EXPECT_TRUE(spinUntil([&] { return panel->flow()->state().quota.has_value(); }));
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota")), 1);
    window->show();
    panel->hide(); // the shell hides a tab behind another
    unplayable(QStringLiteral("dQw4w9WgXcQ"), QStringLiteral("Artist - Song"));
    panel->linkField()->setText(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    // setText does not emit textEdited, so the test emits it to follow the path of a user typing.
    Q_EMIT panel->linkField()->textEdited(panel->linkField()->text());
    panel->findChild<QPushButton*>(QStringLiteral("download"))->click();
    EXPECT_TRUE(spinUntil(
        [&] { return requests(QStringLiteral("/api/me/quota/refund")) == 1 && !panel->flow()->state().busy; }, 10000));
    ASSERT_TRUE(MessageBar::current(panel));
    EXPECT_EQ(MessageBar::current(panel)->text(), QStringLiteral("The audio of this song could not be downloaded."));
}

TEST_F(SongDownloaderPanelTest, OnlyTheLatestSearchIsShown)
{
    makePanel();
    SongSearchCard* card = panel->searchCard();
    int searches = 0;
    yt.site().on("POST", QStringLiteral("/youtubei/v1/search")).handle([&](const PeerRequest& r) {
        ++searches;
        const bool first = r.body.contains("\"query\":\"first\"");
        const FakeYouTube::Video video{first ? QStringLiteral("firstvideo1") : QStringLiteral("secondvide1"),
            first ? QStringLiteral("First") : QStringLiteral("Second"), QStringLiteral("Channel"), 100};
        QJsonObject answer{{QStringLiteral("contents"),
            QJsonArray{QJsonObject{{QStringLiteral("videoRenderer"), FakeYouTube::renderer(video, false)}}}}};
        // The first answer arrives after 300 ms and the second after 900, so the first reply lands
        // while the second is pending. The card must then still be loading with no results,
        // showing the older reply is dropped.
        return PeerReply::json(200, answer).delayHead(first ? 300 : 900);
    });
    // A whitespace-only query starts no search and leaves the card unsearched.
    card->queryField()->setText(QStringLiteral("   "));
    card->run();
    EXPECT_FALSE(card->loading());
    EXPECT_FALSE(card->searched());
    card->queryField()->setText(QStringLiteral("first"));
    card->run();
    card->queryField()->setText(QStringLiteral("second"));
    card->run();
    EXPECT_TRUE(spinUntil([&] { return searches == 2; }));
    // A predicate that is never true just runs the event loop for 500 ms, past the first reply.
    spinUntil([] { return false; }, 500);
    EXPECT_TRUE(card->loading());
    EXPECT_TRUE(card->results().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !card->loading(); }));
    ASSERT_EQ(card->results().size(), 1);
    EXPECT_EQ(card->results().first().title, QStringLiteral("Second"));
    EXPECT_EQ(card->results().first().link, QStringLiteral("https://www.youtube.com/watch?v=secondvide1"));

    // A pick puts the link into the field and starts the flow (signed out here).
    card->findChild<QAbstractButton*>(QStringLiteral("pick"))->click();
    EXPECT_EQ(panel->linkField()->text(), QStringLiteral("https://www.youtube.com/watch?v=secondvide1"));
    // Durations in milliseconds render as m:ss, so 185000 gives "3:05". With no duration only the
    // artist is shown; with both, they are joined by a spaced dot.
    EXPECT_EQ(SongSearchCard::subtitleOf({QStringLiteral("t"), QStringLiteral(""), 185000, std::nullopt,
                  QStringLiteral("l"), SearchSource::youtube}),
        QStringLiteral("3:05"));
    EXPECT_EQ(SongSearchCard::subtitleOf({QStringLiteral("t"), QStringLiteral("A"), std::nullopt, std::nullopt,
                  QStringLiteral("l"), SearchSource::youtube}),
        QStringLiteral("A"));
    EXPECT_EQ(SongSearchCard::subtitleOf({QStringLiteral("t"), QStringLiteral("A"), 61000, std::nullopt,
                  QStringLiteral("l"), SearchSource::youtube}),
        QStringLiteral("A  ·  1:01"));
}

TEST_F(SongDownloaderPanelTest, AnAccentOrLanguageChangeKeepsTheQueryTheResultsAndASearchInFlight)
{
    makePanel();
    const QLocale before;
    LocaleController locale{homeStore()};
    new LocaleScope(&locale, window.get());
    QList<FakeYouTube::Video> videos;
    // Each id is cut to 11 characters.
    for (int i = 0; i < 15; ++i)
        videos.append({QStringLiteral("video%1abcde").arg(i, 2, 10, QLatin1Char('0')).left(11),
            QStringLiteral("Song %1").arg(i), QStringLiteral("Channel"), 100});
    // delay is captured by reference, so the later search can be slowed after the handler is
    // installed.
    int delay = 0;
    yt.site().on("POST", QStringLiteral("/youtubei/v1/search")).handle([&](const PeerRequest&) {
        QJsonArray contents;
        for (const FakeYouTube::Video& video : videos)
            contents.append(QJsonObject{{QStringLiteral("videoRenderer"), FakeYouTube::renderer(video, false)}});
        return PeerReply::json(200, QJsonObject{{QStringLiteral("contents"), contents}}).delayHead(delay);
    });
    SongSearchCard* card = panel->searchCard();
    card->queryField()->setText(QStringLiteral("songs"));
    card->run();
    ASSERT_TRUE(spinUntil([&] { return !card->loading(); }));
    ASSERT_EQ(card->results().size(), 15);

    panel->setAccent(QColor(0xE9, 0x1E, 0x63));
    locale.setCode(QStringLiteral("de"));
    // The placeholder changing shows the language change has reached the card.
    ASSERT_TRUE(spinUntil([&] {
        return card->findChild<QLineEdit*>(QStringLiteral("searchQuery"))->placeholderText()
            != QStringLiteral("Search for a song or artist");
    }));
    // The card is the same object afterwards, and its query, results and result rows are all kept.
    EXPECT_EQ(panel->searchCard(), card);
    EXPECT_EQ(card->queryField()->text(), QStringLiteral("songs"));
    EXPECT_EQ(card->results().size(), 15);
    EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("searchResult")).size(), 15);

    // A search in flight lands after the change.
    delay = 400;
    card->queryField()->setText(QStringLiteral("more"));
    card->run();
    // With the 400 ms delay the search is still in flight when the accent and language change.
    ASSERT_TRUE(card->loading());
    panel->setAccent(QColor(0x21, 0x96, 0xF3));
    locale.setCode(QStringLiteral("en"));
    EXPECT_TRUE(card->loading());
    ASSERT_TRUE(spinUntil([&] { return !card->loading(); }));
    EXPECT_EQ(card->results().size(), 15);
    EXPECT_EQ(card->queryField()->text(), QStringLiteral("more"));
    EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("searchResult")).size(), 15);
    // Restores the default locale that the language change may have replaced.
    QLocale::setDefault(before);
}

TEST_F(SongDownloaderPanelTest, TheKeysDialogHidesTheSecretAndSavesTrimmedKeys)
{
    makePanel();
    MusicSearch keysOwner{homeStore()};
    // The keys are seeded and read back through a separate MusicSearch over the same home store.
    await(keysOwner.saveSpotifyKeys(QStringLiteral("old-id"), QStringLiteral("old-secret")));
    SongSearchCard* card = panel->searchCard();
    card->setSource(SearchSource::spotify);
    auto editing = card->editKeys();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QLineEdit*>(QStringLiteral("clientSecret")) != nullptr; }));
    auto* id = window->findChild<QLineEdit*>(QStringLiteral("clientId"));
    auto* secret = window->findChild<QLineEdit*>(QStringLiteral("clientSecret"));
    EXPECT_EQ(id->text(), QStringLiteral("old-id"));
    // The dialog shows the saved id but keeps the secret in password echo mode.
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    id->setText(QStringLiteral(" new-id "));
    secret->setText(QStringLiteral("new-secret "));
    window->findChild<QPushButton*>(QStringLiteral("save"))->click();
    await(std::move(editing));
    // Both values come back trimmed of their spaces.
    const auto keys = await(keysOwner.spotifyKeys());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->first, QStringLiteral("new-id"));
    EXPECT_EQ(keys->second, QStringLiteral("new-secret"));
}

TEST_F(SongDownloaderPanelTest, EndAndHomeMoveTheListButNotTheLinkField)
{
    makePanel();
    // A 300-pixel height makes the list scrollable, which the ASSERT below requires.
    window->resize(800, 300);
    panel->resize(800, 300);
    QCoreApplication::processEvents();
    auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("downloaderScroll"));
    ASSERT_TRUE(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // From a control of the list that has no use for the keys.
    QPushButton* button = nullptr;
    // Takes the first visible push button in the scroll content as the focused control.
    for (QPushButton* b : scroll->widget()->findChildren<QPushButton*>()) {
        if (b->isVisibleTo(panel) && !button)
            button = b;
    }
    ASSERT_TRUE(button);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(button, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    // In the link field the keys move the cursor.
    QLineEdit* link = scroll->widget()->findChild<QLineEdit*>();
    ASSERT_TRUE(link);
    link->setFocus();
    link->setText(QStringLiteral("abc def"));
    link->setCursorPosition(0);
    QTest::keyClick(link, Qt::Key_End);
    // In the link field End moves the cursor to the end of the text, and the list does not scroll.
    EXPECT_EQ(link->cursorPosition(), link->text().size());
    EXPECT_EQ(bar->value(), 0);
}
