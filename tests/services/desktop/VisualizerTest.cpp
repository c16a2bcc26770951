/*
 * Tests VisualizerService and the AudioVisualizer views built on it, over a FakeHost that answers
 * visualizerBands with 32 levels of 1.0. The service counts its users, sending visualizerStart on
 * the first start and visualizerStop on the last stop. read() turns the host's answer into a list
 * of finite levels. Each view polls while it is active and the player plays, and moves its bars
 * toward the answer with smooth(). After a pause it keeps polling until every bar reaches
 * restLevel. The view stops capturing when the setting is off, the window is hidden or animations
 * are gated off, and it also hides itself when the setting is off.
 */
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "fakes/FakeHost.h"
#include "services/playback/PlayerTestBase.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/FullDisk.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/player/visualizer/AudioVisualizer.h"

using namespace tavix;
using channel::Value;
using namespace std::chrono_literals;

namespace {

// The image cache limit reset is registered here too, since this fixture also holds a
// PerformanceService.
const bool registered = (test::registerReset(&test::resetImageCacheLimit), true);

size_t countOf(const test::FakeHost& host, const std::string& method)
{
    return size_t(
        std::count_if(host.calls.begin(), host.calls.end(), [&](const auto& c) { return c.method == method; }));
}

class VisualizerTest : public PlayerTestBase {
protected:
    // The FakeHost is created after the base SetUp and answers every band request with 32 ones, so
    // bars rise toward 1.0 unless a test overrides that answer. The layout is parented to window,
    // becomes its layout, and is what addView adds to.
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        host = std::make_unique<test::FakeHost>(channel);
        host->answer("visualizerBands", Value::float64List(std::vector<double>(32, 1.0)));
        window.resize(400, 100);
        new QVBoxLayout(&window);
    }
    // Views go first, while the host still exists, because removing a view can send
    // visualizerStop. The host is then reset before the base class tears down the player.
    void TearDown() override
    {
        views.clear();
        window.hide();
        host.reset();
        PlayerTestBase::TearDown();
    }

    // The view joins the window's layout and the window is shown. The event loop then spins until
    // the timeout of 20, since the predicate never holds, so show and activation events are
    // handled before the view is returned.
    AudioVisualizer* addView()
    {
        views.push_back(std::make_unique<AudioVisualizer>(
            service.get(), visualizer, performance, QColor(Qt::green), 36.0, &window));
        window.layout()->addWidget(views.back().get());
        window.show();
        test::spinUntil([] { return false; }, 20);
        return views.back().get();
    }

    // Changes the fake player's state, then spins the same way so the views react before the test
    // checks them.
    void playing(bool on)
    {
        fake->setPlaying(on);
        test::spinUntil([] { return false; }, 20);
    }

    // True once the first bar has climbed past 0.9 toward the host's 1.0, and false while no bands
    // have arrived.
    static bool risen(const AudioVisualizer& v) { return !v.bands().isEmpty() && v.bands().first() > 0.9; }

    WindowChannel channel;
    PerformanceService performance{channel, homeStore(), homePictures().covers()};
    VisualizerService visualizer{channel, homeStore()};
    std::unique_ptr<test::FakeHost> host;
    QWidget window;
    std::vector<std::unique_ptr<AudioVisualizer>> views;
};

} // namespace

TEST(VisualizerService, SmoothRisesFastAndFallsSlowly)
{
    struct Case {
        QList<double> previous, target, want;
    };
    // Rising covers 65% of the gap, so 0 toward 1 gives 0.65. Falling keeps 86% of the height: 1
    // toward 0 gives 0.86, and 0.5 toward nothing gives 0.43. A missing entry on either side
    // counts as 0, and the result is as long as the longer list.
    const Case cases[] = {
        {{0.0}, {1.0}, {0.65}},
        {{1.0}, {0.0}, {0.86}},
        {{0.5}, {0.5}, {0.5}},
        {{0.5}, {}, {0.43}},
        {{}, {1.0, 0.5}, {0.65, 0.325}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        const QList<double> got = VisualizerService::smooth(c.previous, c.target);
        ASSERT_EQ(got.size(), c.want.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-12);
    }
    // From full height, 31 falls reach the rest level.
    QList<double> bars{1.0};
    int ticks = 0;
    // Each tick multiplies the bar by 0.86. 0.86^30 is about 0.0108, still above restLevel, while
    // 0.86^31, about 0.0093, is not.
    while (bars.first() > AudioVisualizer::restLevel) {
        bars = VisualizerService::smooth(bars, {});
        ++ticks;
    }
    EXPECT_EQ(ticks, 31);
}

// A switch the store cannot keep stays as stored: the error reaches the caller and listeners
// hear nothing.
TEST_F(VisualizerTest, ASwitchTheStoreRefusesStaysAsStored)
{
    visualizer.load();
    int heard = 0;
    QObject::connect(&visualizer, &VisualizerService::enabledChanged, [&](bool) { ++heard; });
    {
        // While the FullDisk guard lives the store cannot write, so setEnabled throws before the
        // value or the signal changes.
        const tavix::test::FullDisk full(0);
        EXPECT_THROW(visualizer.setEnabled(false), PreferencesError);
    }
    EXPECT_TRUE(visualizer.enabled());
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(homeStore().contains(PrefKeys::visualizerOn));
}

TEST_F(VisualizerTest, ReadTakesOnlyFiniteNumbers)
{
    struct Case {
        const char* name;
        Value answer;
        QList<double> want;
    };
    // Lists of numbers are accepted, with integers widened to doubles. One text item, a NaN or an
    // infinity voids the whole answer rather than being skipped, and an answer that is not a list
    // gives an empty result too.
    const Case cases[] = {
        {"typed list", Value::float64List({0.25, 1.0}), {0.25, 1.0}},
        {"list of numbers", Value::list({0.5, 1, 0}), {0.5, 1.0, 0.0}},
        {"a text inside", Value::list({0.5, "x"}), {}},
        {"NaN", Value::float64List({0.5, std::nan("")}), {}},
        {"infinity", Value::list({std::numeric_limits<double>::infinity()}), {}},
        {"nothing", Value(), {}},
        {"a map", Value::map({{"a", 1}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->answer("visualizerBands", c.answer);
        EXPECT_EQ(test::await(visualizer.read()), c.want);
    }
    // A not-implemented answer and a missing host both also give an empty list instead of an
    // error.
    host->answerNotImplemented("visualizerBands");
    EXPECT_TRUE(test::await(visualizer.read()).isEmpty());
    host.reset();
    EXPECT_TRUE(test::await(visualizer.read()).isEmpty());
}

TEST_F(VisualizerTest, CaptureRunsWhileAnyViewIsActive)
{
    // Two starts and one stop leave one user, so capture started once and never stopped. The
    // second stop reaches zero and sends the only stop, and the extra stop sends nothing.
    visualizer.start();
    visualizer.start();
    visualizer.stop();
    EXPECT_EQ(countOf(*host, "visualizerStart"), 1u);
    EXPECT_EQ(countOf(*host, "visualizerStop"), 0u);
    visualizer.stop();
    visualizer.stop(); // one too many changes nothing
    EXPECT_EQ(countOf(*host, "visualizerStop"), 1u);
    // Cleared so the view half of the test counts calls from zero.
    host->calls.clear();

    // A layout switch makes the new view before the old one goes.
    play(remote(QStringLiteral("s")), 100s);
    AudioVisualizer* first = addView();
    EXPECT_TRUE(first->isActive());
    // The second view is active before the first is erased, so the count never reaches zero and
    // capture is neither stopped nor restarted.
    AudioVisualizer* second = addView();
    EXPECT_TRUE(second->isActive());
    views.erase(views.begin());
    EXPECT_EQ(countOf(*host, "visualizerStart"), 1u);
    EXPECT_EQ(countOf(*host, "visualizerStop"), 0u);
    views.clear();
    EXPECT_EQ(countOf(*host, "visualizerStop"), 1u);
}

TEST_F(VisualizerTest, PauseRunsTheBarsDownAndStopsPolling)
{
    play(remote(QStringLiteral("s")), 100s);
    AudioVisualizer* view = addView();
    ASSERT_TRUE(view->isPolling());
    // 33 ms is the poll interval on the default tier, and the 32 bands match the host's answer.
    EXPECT_EQ(view->pollIntervalMs(), 33);
    ASSERT_TRUE(test::spinUntil([&] { return risen(*view); }));
    EXPECT_EQ(view->bands().size(), 32);

    // Pausing stops the capture at once, but polling carries on until the bars have fallen to
    // restLevel.
    playing(false);
    EXPECT_EQ(countOf(*host, "visualizerStop"), 1u);
    EXPECT_TRUE(view->isPolling());
    ASSERT_TRUE(test::spinUntil([&] { return !view->isPolling(); }));
    for (const double v : view->bands())
        EXPECT_LE(v, AudioVisualizer::restLevel);

    // Resuming on the high tier: a new capture and a faster timer.
    performance.setQuality(PerfQuality::high);
    playing(true);
    EXPECT_EQ(countOf(*host, "visualizerStart"), 2u);
    EXPECT_TRUE(view->isPolling());
    EXPECT_EQ(view->pollIntervalMs(), 16);
}

TEST_F(VisualizerTest, SwitchingTheSettingOffHidesTheViewAndStopsTheCapture)
{
    play(remote(QStringLiteral("s")), 100s);
    AudioVisualizer* view = addView();
    ASSERT_TRUE(test::spinUntil([&] { return risen(*view); }));

    // Switching off stops the capture, hides the view and stores false straight away; polling only
    // ends later, once the bars have fallen.
    visualizer.setEnabled(false);
    EXPECT_EQ(countOf(*host, "visualizerStop"), 1u);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(homeStore().find(PrefKeys::visualizerOn), false);
    ASSERT_TRUE(test::spinUntil([&] { return !view->isPolling(); }));

    visualizer.setEnabled(true);
    test::spinUntil([] { return false; }, 20);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isActive());
    // Turning the setting back on shows the view again and starts a second capture.
    EXPECT_EQ(countOf(*host, "visualizerStart"), 2u);

    // Stored off: the next start shows nothing.
    visualizer.setEnabled(false);
    // reset followed by load reads the stored false back, as a fresh start would.
    visualizer.reset();
    visualizer.load();
    EXPECT_FALSE(visualizer.enabled());
}

TEST_F(VisualizerTest, MiniModeOrAHiddenWindowStopsTheCapture)
{
    play(remote(QStringLiteral("s")), 100s);
    AudioVisualizer* view = addView();
    ASSERT_TRUE(view->isActive());
    // Gating animations on the window and hiding the window each make the view inactive, and each
    // sends one more visualizerStop.
    AnimationGate::setStopped(&window, true);
    EXPECT_FALSE(view->isActive());
    EXPECT_EQ(countOf(*host, "visualizerStop"), 1u);
    AnimationGate::setStopped(&window, false);
    EXPECT_TRUE(view->isActive());
    window.hide();
    EXPECT_FALSE(view->isActive());
    EXPECT_EQ(countOf(*host, "visualizerStop"), 2u);
}

TEST_F(VisualizerTest, BarsThatStayTheSameAreNotRepainted)
{
    // Silence: the host's levels stay at 0, so after the first poll nothing changes.
    host->answer("visualizerBands", Value::float64List(std::vector<double>(32, 0.0)));
    play(remote(QStringLiteral("s")), 100s);
    AudioVisualizer* view = addView();
    ASSERT_TRUE(view->isPolling());
    ASSERT_TRUE(test::spinUntil([&] { return view->bands().size() == 32; }));
    // Waits until the first poll's change is over before counting. After that the smoothed zeros
    // equal what is shown, so no bandsChanged fires.
    test::spinUntil([] { return false; }, 100);
    int changes = 0;
    QObject::connect(view, &AudioVisualizer::bandsChanged, [&] { ++changes; });
    const size_t polls = countOf(*host, "visualizerBands");
    test::spinUntil([] { return false; }, 400);
    // More than five further polls during the wait show the view kept polling while nothing
    // changed.
    EXPECT_GT(countOf(*host, "visualizerBands"), polls + 5);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(view->isPolling());
}
