/*
 * Tests LibraryRefreshState through a Page that records each refresh, with "refresh" for a poll or
 * a direct refreshLibrary call and "visible" for a load on becoming visible. The Page also counts
 * how many refreshes run at once, and can hold each run at a Completion gate or make one fail.
 * Polling happens only while the library tab is visible and the page polls. Refreshes are queued
 * so that one runs at a time, and a return of AppLifecycle to active refreshes every page that
 * follows it. The tests use real timers with short periods, or an hour-long period where no tick
 * should arrive.
 */
#include <QPointer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "support/Await.h"
#include "widgets/common/AppLifecycle.h"
#include "widgets/library/LibraryRefreshState.h"

namespace {

using tavix::test::spinUntil;

// A page that records its refreshes; each refresh waits until the test releases it when
// `hold` is set.
class Page : public QObject, public LibraryRefreshState {
public:
    Page(bool visible, bool polls = true, Millis period = std::chrono::milliseconds(10))
        : m_initial(visible), m_polls(polls)
    {
        // The period is set before startLibraryRefresh. Tests that want no tick pass an hour.
        setLibraryPollPeriod(period);
        startLibraryRefresh(this);
    }
    ~Page() override { endLibraryRefresh(); }

    QStringList runs;
    int running = 0;
    int mostRunning = 0;
    bool hold = false;
    bool failNext = false;
    QList<Completion> gates;

    void releaseAll()
    {
        // The list is copied and cleared before resolving, because a resolved gate can start the
        // next queued run. That run appends a new gate, which must survive the clear.
        const auto open = gates;
        gates.clear();
        for (const Completion& gate : open)
            gate.resolve();
    }

protected:
    bool initialVisibility() const override { return m_initial; }
    bool pollsLibrary() const override { return m_polls; }
    QCoro::Task<> onRefreshLibrary() override { return run(QStringLiteral("refresh")); }
    QCoro::Task<> onLibraryVisible() override { return run(QStringLiteral("visible")); }

private:
    QCoro::Task<> run(QString what)
    {
        // The page may be deleted while a run waits at its gate. self lets the run return without
        // touching any member in that case.
        QPointer<Page> self(this);
        runs.append(what);
        // mostRunning keeps the highest count seen, so any overlap of two runs would push it past
        // 1.
        mostRunning = std::max(mostRunning, ++running);
        if (failNext) {
            failNext = false;
            // running is lowered before the throw, so a failed run leaves the count balanced.
            --running;
            throw std::runtime_error("refresh failed");
        }
        if (hold) {
            Completion gate;
            gates.append(gate);
            co_await gate;
            if (!self)
                co_return;
        }
        --running;
    }

    bool m_initial;
    bool m_polls;
};

class LibraryRefreshStateTest : public ::testing::Test {
protected:
    AppLifecycle lifecycle;

    void resume()
    {
        // Going inactive and then active is the return that makes following pages refresh.
        lifecycle.report(Qt::ApplicationInactive);
        lifecycle.report(Qt::ApplicationActive);
    }
    // Lets the event loop run for a while: enough for several polling periods.
    static void idle(int ms = 120)
    {
        spinUntil([] { return false; }, ms);
    }
};

TEST_F(LibraryRefreshStateTest, CreatedVisiblePollsAtOnceButLoadsVisibleOnlyAfterHideAndShow)
{
    // An hour-long period keeps any tick from arriving during the test.
    Page page(true, true, std::chrono::hours(1));
    EXPECT_TRUE(page.isPolling());
    // A page created visible starts polling but makes no visible load.
    EXPECT_TRUE(page.runs.isEmpty());
    page.onLibraryTabVisibilityChanged(false);
    EXPECT_FALSE(page.isPolling());
    page.onLibraryTabVisibilityChanged(true);
    EXPECT_EQ(page.runs, QStringList{QStringLiteral("visible")});
    EXPECT_TRUE(page.isPolling());

    Page hidden(false, true, std::chrono::hours(1));
    EXPECT_FALSE(hidden.isPolling());
    EXPECT_FALSE(hidden.libraryTabVisible());
}

TEST_F(LibraryRefreshStateTest, SameVisibilityTwiceQueuesNothingAndKeepsThePeriod)
{
    Page page(false, true, std::chrono::hours(1));
    page.onLibraryTabVisibilityChanged(true);
    // pollStarts counts how often polling was started. An unchanged value shows the period was not
    // restarted.
    const int starts = page.pollStarts();
    page.onLibraryTabVisibilityChanged(true);
    page.onLibraryTabVisibilityChanged(true);
    EXPECT_EQ(page.runs, QStringList{QStringLiteral("visible")});
    EXPECT_EQ(page.pollStarts(), starts);
    page.onLibraryTabVisibilityChanged(false);
    page.onLibraryTabVisibilityChanged(false);
    EXPECT_FALSE(page.isPolling());
    // Away and back: exactly one visible load and a new period from the switch.
    page.onLibraryTabVisibilityChanged(true);
    EXPECT_EQ(page.runs, (QStringList{QStringLiteral("visible"), QStringLiteral("visible")}));
    EXPECT_EQ(page.pollStarts(), starts + 1);
}

TEST_F(LibraryRefreshStateTest, PollsWhileVisibleOnly)
{
    Page page(true);
    // With a 10 ms period the first run is a poll, not a visible load, because the page was
    // created visible.
    ASSERT_TRUE(spinUntil([&] { return page.runs.size() >= 2; }));
    EXPECT_EQ(page.runs.first(), QStringLiteral("refresh"));
    page.onLibraryTabVisibilityChanged(false);
    const qsizetype before = page.runs.size();
    idle();
    EXPECT_EQ(page.runs.size(), before);
}

TEST_F(LibraryRefreshStateTest, ALongRefreshIsNeverOverlappedByLaterTicks)
{
    Page page(true);
    page.hold = true;
    ASSERT_TRUE(spinUntil([&] { return page.gates.size() == 1; }));
    idle(); // many periods pass while the first refresh runs
    // A starved machine may have ticked only once or twice in that time: queue a few more the
    // way the timer does, so that some are still waiting after the releases below.
    for (int i = 0; i < 4; ++i)
        page.refreshLibrary();
    // However many ticks have queued, only the held first run has begun.
    EXPECT_EQ(page.runs.size(), 1);
    for (int i = 0; i < 3; ++i) {
        // Each release lets exactly the next queued refresh start, and it stops at a new gate.
        page.releaseAll();
        ASSERT_TRUE(spinUntil([&] { return page.gates.size() == 1; }));
    }
    EXPECT_EQ(page.mostRunning, 1);
    page.onLibraryTabVisibilityChanged(false);
    page.hold = false;
    // Hiding stops further ticks, and with hold off the rest of the queue drains during this
    // release. One held run, three released ones and at least one of the four queued calls left
    // over give more than 4 runs.
    page.releaseAll();
    // Ticks queued while the refresh ran are neither merged nor dropped: they run one by one.
    EXPECT_GT(page.runs.size(), 4);
    EXPECT_EQ(page.mostRunning, 1);
}

TEST_F(LibraryRefreshStateTest, AFailedRefreshDoesNotStopLaterOnes)
{
    Page page(false);
    page.failNext = true;
    // refreshLibrary returns a Completion for the queued step. A refresh that throws still
    // completes it, and awaiting it raises nothing.
    const Completion failed = page.refreshLibrary();
    EXPECT_TRUE(failed.isDone());
    EXPECT_NO_THROW(failed.await_resume());
    page.refreshLibrary();
    EXPECT_EQ(page.runs, (QStringList{QStringLiteral("refresh"), QStringLiteral("refresh")}));
    EXPECT_EQ(page.running, 0);
}

TEST_F(LibraryRefreshStateTest, StepsQueuedWhenThePageGoesCompleteWithoutRunning)
{
    auto* page = new Page(false);
    page->hold = true;
    page->refreshLibrary();
    // With the first run held, these two steps wait in the queue without running.
    const Completion second = page->refreshLibrary();
    const Completion third = page->refreshLibrary();
    ASSERT_EQ(page->gates.size(), 1);
    Completion firstGate = page->gates.first();
    QPointer<Page> watch(page);
    delete page;
    EXPECT_TRUE(watch.isNull());
    // Deleting the page does not complete the queued steps by itself. They finish only once the
    // running step's gate is released.
    EXPECT_FALSE(third.isDone());
    // The held run resumes, finds its page gone and returns. The queued steps then complete
    // without calling into the page.
    firstGate.resolve();
    EXPECT_TRUE(second.isDone());
    EXPECT_TRUE(third.isDone());
}

TEST_F(LibraryRefreshStateTest, ResumeRefreshesVisibleAndHiddenPagesAndSettingsNeverPolls)
{
    Page visible(true);
    Page hidden(false);
    Page settings(false, false);
    for (Page* page : {&visible, &hidden, &settings})
        page->followLifecycle(&lifecycle);
    for (Page* page : {&visible, &hidden, &settings})
        page->setLibraryPollPeriod(std::chrono::hours(1));
    visible.onLibraryTabVisibilityChanged(false);
    visible.onLibraryTabVisibilityChanged(true); // restarts with the long period
    visible.runs.clear();

    resume();
    // Each following page refreshes once on resume, whether it is visible, hidden or does not poll
    // at all.
    EXPECT_EQ(visible.runs, QStringList{QStringLiteral("refresh")});
    EXPECT_EQ(hidden.runs, QStringList{QStringLiteral("refresh")});
    EXPECT_EQ(settings.runs, QStringList{QStringLiteral("refresh")});

    // Only a return to active counts.
    lifecycle.report(Qt::ApplicationActive);
    lifecycle.report(Qt::ApplicationInactive);
    lifecycle.report(Qt::ApplicationHidden);
    EXPECT_EQ(hidden.runs.size(), 1);
    // Only this step from hidden back to active refreshes, because the first Active report came
    // while the app was already active.
    lifecycle.report(Qt::ApplicationActive);
    EXPECT_EQ(hidden.runs.size(), 2);

    settings.setLibraryPollPeriod(std::chrono::milliseconds(10));
    settings.onLibraryTabVisibilityChanged(true);
    // A page whose pollsLibrary is false never polls, even when visible with a 10 ms period,
    // though it still does its visible load.
    EXPECT_FALSE(settings.isPolling());
    EXPECT_EQ(
        settings.runs, (QStringList{QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("visible")}));
    idle();
    EXPECT_EQ(settings.runs.size(), 3);
}

TEST_F(LibraryRefreshStateTest, AnEndedPageNoLongerHearsResume)
{
    Page page(true);
    page.onLibraryTabVisibilityChanged(false);
    // End step of a page that stays alive (removed from the tree, not yet deleted).
    struct Ender : Page {
        using Page::Page;
        // Exposes the protected end step so it can run on a page that stays alive.
        void end() { endLibraryRefresh(); }
    } ended(true);
    page.followLifecycle(&lifecycle);
    ended.followLifecycle(&lifecycle);
    // After ending, the page neither polls nor reacts to the lifecycle, so the resume below
    // reaches only page.
    ended.end();
    EXPECT_FALSE(ended.isPolling());
    resume();
    EXPECT_EQ(page.runs, QStringList{QStringLiteral("refresh")});
    EXPECT_TRUE(ended.runs.isEmpty());
}

} // namespace
