/*
 * Tests how lyrics are shown and shared: the card dialog's choice of starting lines, the
 * LyricsView highlight, scrolling and tap-to-seek, untimed lyrics, late lookups, and saving the
 * card as a PNG. The fixture drives a real SongAudioHandler and PlayerService over a
 * FakeAudioPlayer, so positions are set exactly, with a FakeLrclib for songs that have no sidecar
 * file. A test makes songs with song(), starts one with play(), moves the position with at(),
 * which waits for the player and then emits progress, and builds views with view(), whose clock is
 * the fixture's nowMs. TearDown frees the window before the player and the handler it depends on.
 */
#include <QFile>
#include <QImage>
#include <QPushButton>

#include "widgets/player/PlayerUiFixture.h"
#include "fakes/FakeAudioPlayer.h"
#include "fakes/FakeLrclib.h"
#include "services/media/LyricsService.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/player/lyrics/LyricsCard.h"
#include "widgets/player/lyrics/LyricsView.h"
#include "services/playback/LoudnessService.h"

namespace {

using namespace tavix::test;
using namespace std::chrono_literals;

// Index 2 (three) starts at 8 s and index 4 (five) at 16 s; the highlight, tap and card tests
// below rely on these times.
const char* const timed =
    "[00:02.00]one\n[00:04.00]two\n[00:08.00]three\n[00:12.00]four\n[00:16.00]five\n[00:20.00]six\n";

TEST(LyricsCardPreselection, StartsAtTheFirstOccurrenceOfTheCurrentLine)
{
    // The line at 3 s holds only a space; lineTexts leaves it out, so the second la la is index 2
    // in texts.
    const std::optional<Lyrics> chorus = Lyrics::parse(
        QString(QStringLiteral("[00:01.00]la la\n[00:02.00]verse\n[00:03.00] \n[00:04.00]la la\n[00:05.00]end\n")));
    const QStringList texts = LyricsCardDialog::lineTexts(chorus);
    EXPECT_EQ(texts,
        (QStringList{
            QStringLiteral("la la"), QStringLiteral("verse"), QStringLiteral("la la"), QStringLiteral("end")}));
    // Each case expects three consecutive indices into the line texts, or fewer when there are
    // fewer lines. At 4500 ms the current line is the second la la (index 2), yet the selection
    // starts at its first occurrence, index 0; at 2500 ms the verse (index 1) gives {1, 2, 3}.
    // Before any line, and for untimed lyrics, the selection starts at 0, and two lines give just
    // {0, 1}.
    const struct {
        const char* what;
        std::optional<Lyrics> lyrics;
        std::chrono::milliseconds position;
        QList<int> selected;
    } cases[] = {
        {"chorus", chorus, 4500ms, {0, 1, 2}},
        {"verse", chorus, 2500ms, {1, 2, 3}},
        {"line 0", chorus, 1500ms, {0, 1, 2}},
        {"before the first line", chorus, 0ms, {0, 1, 2}},
        {"plain", Lyrics::parse(QString(QStringLiteral("a\nb\nc\nd"))), 9000ms, {0, 1, 2}},
        {"two lines", Lyrics::parse(QString(QStringLiteral("a\n\nb"))), 0ms, {0, 1}},
    };
    // The case name is printed with any failure so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(
            LyricsCardDialog::preselection(LyricsCardDialog::lineTexts(c.lyrics), c.lyrics, c.position), c.selected)
            << c.what;
}

// The real handler over a fake audio player, so positions are exact; lyrics from sidecars and
// a fake LRCLIB on loopback.
class LyricsTest : public TempHomeTest {
protected:
    // The handler takes ownership of the fake player, so fake keeps a raw pointer for setting
    // position and duration; the window is shown at a fixed size so views laid out in it get real
    // geometry.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        lrclib = std::make_unique<FakeLrclib>();
        auto audio = std::make_unique<FakeAudioPlayer>();
        fake = audio.get();
        handler = std::make_unique<SongAudioHandler>(std::move(audio));
        player = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        window->show();
    }
    // Views are children of the window and go first, before the player they listen to; the player
    // is disposed before it and the handler it points at are freed.
    void TearDown() override
    {
        window.reset();
        player->dispose();
        player.reset();
        handler.reset();
        lrclib.reset();
        TempHomeTest::TearDown();
    }
    // Writes an empty mp3 named after id into the home folder; a non-null lrc is written as its
    // sidecar, while null leaves none, so lyrics must come from the fake LRCLIB.
    Song song(const QString& id, const char* lrc)
    {
        Song s;
        s.id = QStringLiteral("local_") + id;
        s.title = id;
        s.artist = QStringLiteral("Artist");
        s.streamUrl = homeFile(id + QStringLiteral(".mp3"));
        QFile(s.streamUrl).open(QIODevice::WriteOnly);
        if (lrc) {
            QFile sidecar(LyricsService::sidecarPath(s.streamUrl));
            sidecar.open(QIODevice::WriteOnly);
            sidecar.write(lrc);
        }
        return s;
    }
    void play(const Song& s)
    {
        // The 30 s duration is set once the song plays and covers every position the tests move
        // to.
        await(player->playSong(s, {s}));
        fake->setDuration(30s);
    }
    // Moves the position and lets the view hear of it.
    void at(std::chrono::milliseconds p)
    {
        // The fake and the player count in microseconds. The player gets up to 500 ms to report
        // the new position before progress is emitted, so the view reads the new value rather than
        // the old one.
        fake->setPosition(std::chrono::duration_cast<std::chrono::microseconds>(p));
        spinUntil([&] { return player->position() == std::chrono::duration_cast<std::chrono::microseconds>(p); }, 500);
        Q_EMIT player->progress();
    }
    LyricsView* view()
    {
        // Parented to the window, which frees it. The clock reads nowMs, so pause deadlines are
        // exact numbers the test moves by hand.
        auto* v = new LyricsView(player.get(), &lyrics, 24, QMargins(0, 24, 0, 24), window.get());
        v->setClock([this] { return nowMs; });
        v->setGeometry(0, 0, 500, 300);
        v->show();
        return v;
    }

    // The clock value for every view; it only changes when a test adds to it.
    qint64 nowMs = 1'000'000;
    std::unique_ptr<FakeLrclib> lrclib;
    LyricsService lyrics;
    FakeAudioPlayer* fake = nullptr;
    LoudnessService loudness{homeStore()};
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<PlayerService> player;
    std::unique_ptr<QWidget> window;
    // The dialogs every view of the test opens.
    FileDialogs dialogs{nullptr};
};

TEST_F(LyricsTest, TheHighlightRunsAheadAndOnlyALineChangeRepaints)
{
    LyricsView* v = view();
    EXPECT_EQ(v->showing(), LyricsView::Showing::noSong);
    play(song(QStringLiteral("a"), timed));
    Q_EMIT player->progress();
    ASSERT_TRUE(spinUntil([&] { return v->showing() == LyricsView::Showing::lyrics; }));
    at(0ms);
    EXPECT_EQ(v->currentIndex(), -1); // before the first line
    const struct {
        std::chrono::milliseconds position;
        int index;
    } cases[] = {{1699ms, -1}, {1700ms, 0}, {3650ms, 0}, {3700ms, 1}, {8000ms, 2}, {25000ms, 5}};
    for (const auto& c : cases) {
        at(c.position);
        EXPECT_EQ(v->currentIndex(), c.index) << c.position.count();
    }
    at(8000ms);
    // The predicate is never true, so this only runs the event loop for 700 ms.
    spinUntil([] { return false; }, 700); // the scroll and the colour change end
    // From 8100 to 10850 ms the current line stays three (four would take over at 11700 ms), so no
    // repaint is expected.
    const int paints = v->paintCount();
    for (int ms = 8100; ms < 11000; ms += 250)
        at(std::chrono::milliseconds(ms));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(v->paintCount(), paints);
}

TEST_F(LyricsTest, UserScrollsPauseTheFollowingAndATapSeeks)
{
    LyricsView* v = view();
    play(song(QStringLiteral("a"), timed));
    Q_EMIT player->progress();
    ASSERT_TRUE(spinUntil([&] { return v->showing() == LyricsView::Showing::lyrics; }));
    at(2000ms);
    // A user scroll stops the following for 4000 ms of the view's clock.
    v->userScroll(40);
    EXPECT_EQ(v->pauseUntil(), nowMs + 4000);
    const double offset = v->scrollOffset();
    at(4000ms); // a new line within the pause: no scrolling
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(v->autoScrolling());
    EXPECT_EQ(v->scrollOffset(), offset);
    // Moves the clock 1 ms past the pause deadline, so the next line change scrolls again.
    nowMs += 4001;
    at(8000ms);
    ASSERT_TRUE(spinUntil([&] { return v->autoScrolling(); }, 500));

    v->userScroll(-20);
    v->tapLine(4);
    EXPECT_EQ(v->pauseUntil(), 0);
    ASSERT_TRUE(spinUntil([&] { return fake->log.contains(QStringLiteral("seek 16000")); }));
}

TEST_F(LyricsTest, PlainLyricsHaveNoHighlightAndNoSeek)
{
    LyricsView* v = view();
    play(song(QStringLiteral("p"), "first\nsecond\n\nthird"));
    Q_EMIT player->progress();
    ASSERT_TRUE(spinUntil([&] { return v->showing() == LyricsView::Showing::lyrics; }));
    at(5000ms);
    // -2 rather than the -1 of timed lyrics before their first line: untimed lyrics have no
    // current line.
    EXPECT_EQ(v->currentIndex(), -2);
    v->tapLine(1);
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(fake->log.join(QStringLiteral(",")).contains(QStringLiteral("seek")));
    EXPECT_LT(v->lineRect(0).height(), 24 * 1.6); // 0.75 of the size
}

TEST_F(LyricsTest, AnAnswerForAnEarlierSongIsDropped)
{
    // The fake LRCLIB answers 600 ms late, after the second song's sidecar lyrics are already
    // shown.
    lrclib->delay(600);
    LyricsView* v = view();
    play(song(QStringLiteral("slow"), nullptr)); // no sidecar: asks the fake database
    Q_EMIT player->progress();
    ASSERT_TRUE(spinUntil([&] { return v->showing() == LyricsView::Showing::loading; }));
    play(song(QStringLiteral("b"), timed));
    Q_EMIT player->progress();
    ASSERT_TRUE(spinUntil([&] { return v->showing() == LyricsView::Showing::lyrics; }));
    spinUntil([] { return false; }, 900); // the slow answer arrives
    EXPECT_EQ(v->showing(), LyricsView::Showing::lyrics);
    // one is the first line of timed, the second song's lyrics, so the late answer did not replace
    // them.
    EXPECT_EQ(v->lyrics()->lines().first().text, QStringLiteral("one"));
}

TEST_F(LyricsTest, TheCardPicksUpToFiveLinesAndSavesAPng)
{
    play(song(QStringLiteral("a"), timed));
    at(8500ms); // "three"
    // Holding the task keeps the dialog's coroutine alive while the test spins the event loop.
    auto opening = std::make_unique<QCoro::Task<>>(showLyricsCardDialog(window.get(), player.get(), &lyrics));
    ASSERT_TRUE(spinUntil([&] { return Overlays::topContent(window.get()) != nullptr; }));
    auto* card = qobject_cast<LyricsCardDialog*>(Overlays::topContent(window.get()));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !card->loading(); }));
    // The current line three is index 2, so the card starts with it and the next two.
    EXPECT_EQ(card->selected(), (QList<int>{2, 3, 4}));
    card->toggle(0);
    card->toggle(1);
    card->toggle(5); // a sixth tick changes nothing
    EXPECT_EQ(card->selected(), (QList<int>{0, 1, 2, 3, 4}));
    // Toggling a ticked line removes it, leaving four.
    card->toggle(1);
    EXPECT_EQ(card->selected(), (QList<int>{0, 2, 3, 4}));

    // Cancelled: no message, still open.
    QString suggested;
    // The picker is replaced by a coroutine that captures the suggested file name; returning no
    // path acts as a cancel.
    dialogs.setSavePicker([&](QWidget*, QString, QString name) -> QCoro::Task<std::optional<QString>> {
        suggested = name;
        co_return std::nullopt;
    });
    await(card->save());
    EXPECT_EQ(suggested, QStringLiteral("tavix_lyrics.png"));
    EXPECT_EQ(MessageBar::current(window.get()), nullptr);
    EXPECT_EQ(Overlays::count(window.get()), 1);
    EXPECT_TRUE(card->saveButton()->isEnabled());

    // A target that cannot be written: the failure message, still open.
    dialogs.setSavePicker([&](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
        // The folder does not exist, so writing the PNG fails.
        co_return homeFile(QStringLiteral("missing/folder/card.png"));
    });
    await(card->save());
    EXPECT_EQ(MessageBar::current(window.get())->text(), QStringLiteral("Could not save the card."));
    EXPECT_EQ(Overlays::count(window.get()), 1);

    const QString target = homeFile(QStringLiteral("card.png"));
    dialogs.setSavePicker([&](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return target; });
    await(card->save());
    EXPECT_EQ(MessageBar::current(window.get())->text(), QStringLiteral("Card saved."));
    // After a successful save the card closes by itself.
    ASSERT_TRUE(spinUntil([&] { return Overlays::count(window.get()) == 0; }));
    const QImage saved(target);
    EXPECT_EQ(saved.size(), QSize(380, 475));
}

} // namespace
