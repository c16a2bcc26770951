/*
 * Tests the player's bottom bar and its parts: the time text, the table that picks the right-hand
 * tools for a width, how the three regions split the bar, the volume, lyrics, queue and like
 * tools, the transport buttons and the seek slider. Each PlayerBarTest case builds one bar through
 * makeBar, then resizes it or clicks its tools while the fixture's player plays tones. spinUntil
 * waits for the player to catch up with each click. The last case runs the real audio handler over
 * a fake player so it can read the exact seek sent.
 */
#include <QLabel>
#include <cmath>

#include "PlayerUiFixture.h"
#include "fakes/FakeAudioPlayer.h"
#include "services/store/SettingsService.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/player/controls/PlaybackControls.h"
#include "widgets/player/bar/PlayerBar.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/PlayerTime.h"
#include "widgets/player/sheets/QueueSheet.h"
#include "widgets/player/controls/SeekSlider.h"
#include "services/playback/LoudnessService.h"

namespace {

using namespace tavix::test;
using namespace std::chrono_literals;

// The cases pin the rounding and range: 900 ms shows "0:00" and 61.4996 s shows "1:01", so part
// seconds never round up a shown second, and 75 min 3 s stays "75:03" with no hour field.
TEST(PlayerTexts, TimesAreMinutesAndSeconds)
{
    const struct {
        std::chrono::microseconds d;
        const char* text;
    } cases[] = {
        {9s, "0:09"}, {75min + 3s, "75:03"}, {3599s, "59:59"}, {900ms, "0:00"}, {61'499'600us, "1:01"}, {0us, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(fmt(c.d), QString::fromUtf8(c.text)) << c.d.count();
}

TEST(PlayerBarTools, RightRegionWidths)
{
    // Each right-region width maps to the Tools value the bar picks; INFINITY expects the same
    // value as 404, and 308 keeps four tools with a smaller second field than 404.
    const struct {
        double width;
        PlayerBar::Tools tools;
    } cases[] = {{304, {3, 100}}, {404, {4, 110}}, {308, {4, 64}}, {134, {1, 0}}, {84, {0, 0}}, {INFINITY, {4, 110}}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayerBar::toolsFor(c.width), c.tools) << c.width;
}

class PlayerBarTest : public PlayerUiTest {
protected:
    // The two callbacks let tests see what the bar asked for: the lyrics one appends its flag to
    // opened, the mini-player one counts in minis. The window is the parent, so the bar is never
    // deleted here.
    PlayerBar* makeBar(int width)
    {
        bar = new PlayerBar(
            player.get(), equalizer.get(), &settings, performance,
            [this](bool showLyrics) { opened.append(showLyrics); }, [this] { ++minis; }, window.get());
        bar->setGeometry(0, 0, width, PlayerStyle::barHeight);
        bar->show();
        return bar;
    }
    // The bar width whose side regions are `side` wide.
    static int widthFor(int side)
    {
        // Inverts side = round((w - 28) * 0.3) by search, returning the smallest match; e.g. side
        // 300 gives 1027, since 999 * 0.3 = 299.7 rounds to 300 while 998 * 0.3 = 299.4 does not.
        // Returns 0 when no width in range fits.
        for (int w = 100; w < 3000; ++w) {
            if (std::lround((w - 28) * 0.3) == side)
                return w;
        }
        return 0;
    }
    QStringList toolTips() const
    {
        QStringList tips;
        // Unnamed widgets and the ValueSlider are listed by their width, so each expected list
        // ends with the slider's width as text, e.g. "100".
        for (QWidget* w : bar->shownTools())
            tips.append(w->accessibleName().isEmpty() || qobject_cast<ValueSlider*>(w) ? QString::number(w->width())
                                                                                       : w->accessibleName());
        return tips;
    }

    SettingsService settings = homeSettings();
    // Set by makeBar; every test case calls it before using the bar.
    PlayerBar* bar = nullptr; // the window owns it
    // One entry per lyrics request, holding the flag the bar passed.
    QList<bool> opened;
    // Number of mini-player requests made by the bar.
    int minis = 0;
};

TEST_F(PlayerBarTest, RegionsShareTheInnerWidthAndLikesNeedRoom)
{
    playTones({tone(QStringLiteral("a"))});
    makeBar(1028);
    // At 1028 the inner width is 1000 after 14 on each side: 30% of it goes to each side region
    // and the remaining 400 to the centre.
    EXPECT_EQ(bar->leftRegion().width(), 300);
    EXPECT_EQ(bar->centreRegion().width(), 400);
    EXPECT_EQ(bar->rightRegion().width(), 300);
    EXPECT_EQ(bar->leftRegion().left(), 14);
    // Likes need a side region of at least 270: at 269 both the flag and the button are hidden.
    // The bar is resized, not rebuilt, so this also checks that a resize updates them.
    for (const auto& [side, likes] : {std::pair{269, false}, std::pair{270, true}}) {
        bar->setGeometry(0, 0, widthFor(side), PlayerStyle::barHeight);
        ASSERT_EQ(bar->leftRegion().width(), side);
        EXPECT_EQ(bar->showsLikes(), likes) << side;
        EXPECT_EQ(bar->likeButton()->isVisibleTo(bar), likes);
    }
}

TEST_F(PlayerBarTest, ToolsFollowTheRoomOnTheRight)
{
    playTones({tone(QStringLiteral("a"))});
    makeBar(1028);
    const struct {
        int region;
        QStringList tools;
    } cases[] = {
        {304,
            {QStringLiteral("Lyrics"), QStringLiteral("Sleep timer"), QStringLiteral("Mini player"),
                QStringLiteral("Up next"), QStringLiteral("Volume"), QStringLiteral("100")}},
        {404,
            {QStringLiteral("Lyrics"), QStringLiteral("Sleep timer"), QStringLiteral("Mini player"),
                QStringLiteral("Equalizer"), QStringLiteral("Up next"), QStringLiteral("Volume"),
                QStringLiteral("110")}},
        {308,
            {QStringLiteral("Lyrics"), QStringLiteral("Sleep timer"), QStringLiteral("Mini player"),
                QStringLiteral("Equalizer"), QStringLiteral("Up next"), QStringLiteral("Volume"),
                QStringLiteral("64")}},
        {134, {QStringLiteral("Lyrics"), QStringLiteral("Up next"), QStringLiteral("Volume")}},
        {84, {QStringLiteral("Up next"), QStringLiteral("Volume")}},
    };
    for (const auto& c : cases) {
        // ASSERT first so the tool list is only checked once widthFor has hit the width exactly.
        bar->setGeometry(0, 0, widthFor(c.region), PlayerStyle::barHeight);
        ASSERT_EQ(bar->rightRegion().width(), c.region);
        EXPECT_EQ(toolTips(), c.tools) << c.region;
        // The row ends 4 before the region's end and never reaches into the centre.
        QRect row;
        // The union of the shown tools' geometries, in their parent's coordinates; its right() is
        // left + width - 1, so for 304 the row must end at 299.
        for (QWidget* w : bar->shownTools())
            row |= w->geometry();
        EXPECT_EQ(row.right(), c.region - 1 - 4) << c.region;
    }
}

TEST_F(PlayerBarTest, VolumeToolMutesAndRestoresASetLevel)
{
    makeBar(1028);
    // After a mute and an unmute the expected level is 0.7, compared exactly with the player's
    // volume; the icon follows each state.
    await(player->setVolume(0.35));
    bar->volumeTool()->click();
    ASSERT_TRUE(spinUntil([&] { return player->volume() == 0; }));
    EXPECT_EQ(bar->volumeTool()->iconName(), Icons::volumeOff);
    bar->volumeTool()->click();
    ASSERT_TRUE(spinUntil([&] { return player->volume() == 0.7; }));
    EXPECT_EQ(bar->volumeTool()->iconName(), Icons::volumeUp);
}

// With no song the bar shows its empty-queue label, the controls ignore the mouse and the seek
// slider is disabled with maximum 1. Lyrics are off as well, but the queue tool still opens a
// sheet that reports 0 songs and hides its clear button.
TEST_F(PlayerBarTest, WithoutASongOnlyTheToolsWork)
{
    makeBar(1028);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("barQueueEmpty"))->isVisibleTo(bar), true);
    EXPECT_TRUE(bar->controls()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(bar->seekSlider()->isEnabled());
    EXPECT_EQ(bar->seekSlider()->maximum(), 1);
    EXPECT_FALSE(bar->lyricsTool()->isEnabled());
    bar->queueTool()->click();
    ASSERT_TRUE(waitOverlays(1));
    auto* sheet = qobject_cast<QueueSheet*>(overlay());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("0"));
    EXPECT_TRUE(sheet->emptyLabel()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->clearButton()->isVisibleTo(sheet));
    // The sheet is closed before a song starts, so the checks below see only the bar.
    Overlays::dismissTop(window.get());

    playTones({tone(QStringLiteral("a"))});
    // Starting a song turns the controls and lyrics back on without rebuilding the bar; clicking
    // lyrics then reaches the callback with true.
    EXPECT_FALSE(bar->controls()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(bar->lyricsTool()->isEnabled());
    bar->lyricsTool()->click();
    EXPECT_EQ(opened, QList<bool>{true});
}

// A song that is not stored locally is saved among the streamed songs when it is liked. Likes set
// through the collections also change the icon, and unliking leaves the streamed list untouched. A
// local tone is liked without any streamed record.
TEST_F(PlayerBarTest, LikesStoreAServerSongFirstAndFollowLibraryChanges)
{
    Song remote;
    remote.id = QStringLiteral("srv9");
    remote.title = QStringLiteral("Remote");
    remote.artist = QStringLiteral("Someone");
    remote.streamUrl = QStringLiteral("http://127.0.0.1:9/srv9");
    auto playing = player->playSong(remote, {remote});
    ASSERT_TRUE(
        spinUntil([&] { return player->currentSong() && player->currentSong()->id == QStringLiteral("srv9"); }));
    makeBar(1028);
    EXPECT_EQ(bar->likeButton()->iconName(), QStringLiteral("favorite_border"));
    bar->likeButton()->click();
    EXPECT_TRUE(settings.collections().getStreamedSongs().contains(QStringLiteral("srv9")));
    EXPECT_TRUE(settings.collections().getFavoriteIdsSet().contains(QStringLiteral("srv9")));
    EXPECT_EQ(bar->likeButton()->iconName(), Icons::favorite);

    // A like made elsewhere shows too; unliking stores nothing.
    settings.collections().setFavorite(QStringLiteral("srv9"), false);
    EXPECT_EQ(bar->likeButton()->iconName(), QStringLiteral("favorite_border"));
    Song other = remote;
    other.id = QStringLiteral("srv10");
    auto next = player->playSong(other, {other});
    ASSERT_TRUE(
        spinUntil([&] { return player->currentSong() && player->currentSong()->id == QStringLiteral("srv10"); }));
    settings.collections().setFavorite(QStringLiteral("srv10"), true);
    EXPECT_EQ(bar->likeButton()->iconName(), Icons::favorite);
    bar->likeButton()->click();
    EXPECT_FALSE(settings.collections().getFavoriteIdsSet().contains(QStringLiteral("srv10")));
    EXPECT_FALSE(settings.collections().getStreamedSongs().contains(QStringLiteral("srv10")));

    const Song local = tone(QStringLiteral("b"));
    playTones({local});
    bar->likeButton()->click();
    EXPECT_TRUE(settings.collections().getFavoriteIdsSet().contains(local.id));
    EXPECT_FALSE(settings.collections().getStreamedSongs().contains(local.id));
}

TEST_F(PlayerUiTest, TransportButtonsAskThePlayerAndShowItsModesLeftToRight)
{
    playTones({tone(QStringLiteral("a")), tone(QStringLiteral("b"))});
    // Even with right-to-left layout, previous must stay left of next.
    window->setLayoutDirection(Qt::RightToLeft);
    auto* controls = new PlaybackControls(player.get(), 1, window.get());
    controls->resize(400, 80);
    controls->show();
    EXPECT_LT(controls->previousButton()->x(), controls->nextButton()->x());

    controls->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->currentSong()->id == QStringLiteral("local_b"); }));
    controls->previousButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->currentSong()->id == QStringLiteral("local_a"); }));
    const bool wasPlaying = player->playing();
    controls->playButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->playing() != wasPlaying; }));

    controls->shuffleButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->shuffle(); }));
    EXPECT_EQ(controls->shuffleButton()->toolTip(), PlainText::toolTipOf(QStringLiteral("Shuffle")));
    // Three clicks go round every mode once, whichever comes first.
    const struct {
        PlayRepeat mode;
        QString icon;
        const char* tip;
    } modes[] = {{PlayRepeat::off, Icons::repeat, "Repeat: off"},
        {PlayRepeat::all, Icons::repeat, "Repeat: whole list"},
        {PlayRepeat::one, Icons::repeatOne, "Repeat: this song"}};
    QList<PlayRepeat> seen;
    // Each click must change the mode; the three modes seen, sorted, must be exactly off, all and
    // one, so the cycle holds from whichever mode the player starts in.
    for (int click = 0; click < 3; ++click) {
        const PlayRepeat before = player->repeat();
        controls->repeatButton()->click();
        ASSERT_TRUE(spinUntil([&] { return player->repeat() != before; }));
        seen.append(player->repeat());
        // Only the entry that matches the current mode is checked for icon and tooltip.
        for (const auto& m : modes) {
            if (m.mode != player->repeat())
                continue;
            EXPECT_EQ(controls->repeatButton()->iconName(), m.icon);
            EXPECT_EQ(controls->repeatButton()->toolTip(), PlainText::toolTipOf(QString::fromUtf8(m.tip)));
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QList<PlayRepeat>{PlayRepeat::off, PlayRepeat::all, PlayRepeat::one}));
}

// Exact positions: the real handler over a fake audio player.
class SeekSliderTest : public TempHomeTest {};

TEST_F(SeekSliderTest, DraggingShowsTheThumbAndReleaseSeeksToTheNearestMillisecond)
{
    auto audio = std::make_unique<FakeAudioPlayer>();
    FakeAudioPlayer* fake = audio.get();
    // The handler takes the fake, and fake keeps a raw pointer to it so the test can set a
    // duration and read its log of calls.
    SongAudioHandler handler(std::move(audio));
    LoudnessService loudness{homeStore()};
    PlayerService service(homeSettings(), &handler, loudness);
    Song s;
    s.id = QStringLiteral("x");
    s.title = QStringLiteral("x");
    s.streamUrl = homeFile(QStringLiteral("x.mp3"));
    await(service.playSong(s, {s}));
    QWidget window;
    SeekSlider slider(&service, &window);
    slider.refresh();
    // Until the fake reports a duration the slider stays disabled with maximum 1; after 180 s its
    // range is in milliseconds, 180000.
    EXPECT_FALSE(slider.isEnabled()); // no duration yet
    EXPECT_EQ(slider.maximum(), 1);
    fake->setDuration(180s);
    ASSERT_TRUE(spinUntil([&] { return service.duration() == 180s; }));
    slider.refresh();
    EXPECT_TRUE(slider.isEnabled());
    EXPECT_EQ(slider.maximum(), 180000);

    // While dragging the slider keeps the fractional value and shows its time without seeking;
    // releasing at 61499.6 rounds to the nearest millisecond, so the log must hold "seek 61500",
    // and the drag value is then cleared.
    Q_EMIT slider.moved(61499.6);
    EXPECT_EQ(slider.dragValue(), 61499.6);
    EXPECT_EQ(fmt(std::chrono::milliseconds(slider.shownMs())), QStringLiteral("1:01"));
    Q_EMIT slider.released(61499.6);
    ASSERT_TRUE(spinUntil([&] { return fake->log.contains(QStringLiteral("seek 61500")); }))
        << fake->log.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(slider.dragValue().has_value());
    service.dispose();
}

} // namespace
