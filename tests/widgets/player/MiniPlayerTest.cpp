/*
 * Tests the compact player pieces: the equalizer icon's bar heights and frame rates, the progress
 * line's fraction, the mini player's close sequence and tooltips, and the now-playing bar. The
 * fixture adds a FakeHost on the shared channel and an initialised DesktopIntegration on top of
 * the player-UI fixture. The host records each call and can hold one back, which the close test
 * uses to delete the view partway through the sequence. methods() narrows the recorded calls to
 * setMiniMode and close.
 */
#include <QHelpEvent>
#include <QToolTip>
#include "PlayerUiFixture.h"
#include "fakes/FakeHost.h"
#include "services/desktop/DesktopIntegration.h"
#include "widgets/common/Artwork.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/player/bar/EqualizerIcon.h"
#include "widgets/player/bar/MiniPlayerView.h"
#include "widgets/player/bar/NowPlayingBar.h"
#include "widgets/player/bar/ProgressLine.h"

#include <QLabel>
#include <QPainter>

namespace {

using namespace tavix::test;
using namespace std::chrono_literals;

TEST(EqPainterTest, BarHeightsFollowThePhase)
{
    // Phase 0 with a height of 100; the three bars get different heights, checked with tolerances
    // of 1e-9, 0.1 and 0.05.
    const std::array<double, 3> h = EqPainter::heights(0, 100);
    EXPECT_NEAR(h[0], 67.5, 1e-9);
    EXPECT_NEAR(h[1], 99.8, 0.1);
    EXPECT_NEAR(h[2], 59.2, 0.05);
    // Frames per second for each performance quality; low gives 0.
    EXPECT_EQ(EqualizerIcon::frameRate(PerfQuality::high), 15);
    EXPECT_EQ(EqualizerIcon::frameRate(PerfQuality::balanced), 8);
    EXPECT_EQ(EqualizerIcon::frameRate(PerfQuality::low), 0);
}

TEST(ProgressLineTest, Fractions)
{
    // Results are kept within 0..1: a zero duration gives 0, a position past the end gives 1, and
    // a 999 µs duration also gives 0.
    EXPECT_DOUBLE_EQ(ProgressLine::fraction(90s, 180s), 0.5);
    EXPECT_DOUBLE_EQ(ProgressLine::fraction(90s, 0s), 0);
    EXPECT_DOUBLE_EQ(ProgressLine::fraction(200s, 180s), 1);
    EXPECT_DOUBLE_EQ(ProgressLine::fraction(5s, 999us), 0);
}

class MiniPlayerTest : public PlayerUiTest {
protected:
    void SetUp() override
    {
        PlayerUiTest::SetUp();
        // The host fakes the other end of the channel; DesktopIntegration must finish init before
        // the tests use it.
        host = std::make_unique<FakeHost>(channel);
        desktop = std::make_unique<DesktopIntegration>(
            channel, player.get(), performance, homeStore(), homePictures().covers());
        await(desktop->init());
    }
    void TearDown() override
    {
        // Disposed before the host it talks to is freed.
        desktop->dispose();
        desktop.reset();
        host.reset();
        PlayerUiTest::TearDown();
    }
    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const auto& c : host->calls)
            if (c.method == "setMiniMode" || c.method == "close")
                out.push_back(c.method);
        return out;
    }
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<DesktopIntegration> desktop;
};

TEST_F(MiniPlayerTest, CloseWaitsForTheFullWindowAndTouchesNothingAfter)
{
    await(desktop->setMiniMode(true));
    auto* view = new MiniPlayerView(player.get(), desktop.get(), window.get());
    view->show();
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Queue is empty"));
    EXPECT_EQ(view->artistLabel()->text(), QStringLiteral(""));
    EXPECT_EQ(view->cover()->shown(), Artwork::Shown::placeholder);
    EXPECT_EQ(view->progressLine()->fraction(), 0);
    host->calls.clear();
    // Holding setMiniMode leaves its reply pending; the 100 ms wait then shows close is not sent
    // before that reply.
    host->hold("setMiniMode");
    view->closeButton()->click();
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(methods(), std::vector<std::string>{"setMiniMode"});
    // The shell drops the view as soon as mini mode goes; "close" must still go out.
    delete view;
    host->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return methods().size() == 2; }));
    EXPECT_EQ(methods(), (std::vector<std::string>{"setMiniMode", "close"}));
}

TEST_F(MiniPlayerTest, TooltipsComeUpOverTheSmallWindow)
{
    // Tooltips are windows of their own: nothing of the page stack is needed for them.
    window->resize(380, 112);
    auto* view = new MiniPlayerView(player.get(), desktop.get(), window.get());
    view->setGeometry(window->rect());
    view->show();
    QWidget* close = view->closeButton();
    // The help event goes straight to the button, at a point inside it given in both local and
    // global coordinates.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), close->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(close, &help);
    ASSERT_TRUE(spinUntil([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Close")));
    // Hidden again so later tests do not start with a tooltip up.
    QToolTip::hideText();
}

TEST_F(MiniPlayerTest, NowPlayingBarGrowsWithASongAndShowsThePlayingIcon)
{
    NowPlayingBar bar(
        player.get(), performance, [] {}, window.get());
    bar.show();
    // Height 0 while nothing is queued; a song brings it to 76.
    EXPECT_EQ(bar.height(), 0);
    playTones({tone(QStringLiteral("a"))});
    ASSERT_TRUE(spinUntil([&] { return bar.height() == 76; }));
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }));
    ASSERT_TRUE(spinUntil([&] { return bar.playingIcon() != nullptr; }));
    // Pausing removes the playing icon.
    await(player->togglePlay());
    ASSERT_TRUE(spinUntil([&] { return bar.playingIcon() == nullptr; }));

    NowPlayingBar::State state = bar.state();
    // Only an exact 0 shows volume_off; 0.01 already shows volume_up.
    state.volume = 0;
    bar.setState(state);
    EXPECT_EQ(bar.volumeIcon()->property("icon").toString(), QStringLiteral("volume_off"));
    state.volume = 0.01;
    bar.setState(state);
    EXPECT_EQ(bar.volumeIcon()->property("icon").toString(), QStringLiteral("volume_up"));
}

} // namespace
