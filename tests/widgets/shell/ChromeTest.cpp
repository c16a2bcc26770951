/*
 * Tests the custom window chrome against a fake host that records each channel call and answers as
 * told. The title bar turns clicks and drags into host commands, then re-reads isMaximized to
 * update its icon. A close that races the host's teardown must not count as a crash, while a
 * refused command must. The edge resizers map positions to numeric edge codes, and the grip owns
 * the bottom-right corner. The grip sends each move as a delta between global positions, scaled by
 * the device pixel ratio.
 */
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "fakes/FakeHost.h"
#include "services/common/CrashLog.h"
#include "services/common/Guard.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/shell/window/ChromeStyle.h"
#include "widgets/shell/window/WinButton.h"
#include "widgets/shell/window/WindowEdgeResizers.h"
#include "widgets/shell/window/WindowResizeGrip.h"
#include "widgets/shell/window/WindowTitleBar.h"

using tavix::channel::Value;
using tavix::test::FakeHost;
using tavix::test::spinUntil;

namespace {

class ChromeTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        host = std::make_unique<FakeHost>(channel);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
    }
    void TearDown() override
    {
        window.reset();
        // Lets calls still in flight from the destroyed widgets settle before the fake host goes
        // away.
        spinUntil([] { return false; }, 20);
        host.reset();
        TempHomeTest::TearDown();
    }

    QStringList methods() const
    {
        QStringList out;
        for (const auto& call : host->calls)
            out << QString::fromStdString(call.method);
        return out;
    }

    // A move with the left button held, at `local` and the matching global position.
    static void dragTo(QWidget* w, QPoint local, QPoint global)
    {
        // No button caused the move, but the left one is held. This is how a drag reaches
        // mouseMoveEvent.
        QMouseEvent move(
            QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    WindowChannel channel;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<QWidget> window;
};

TEST_F(ChromeTest, DoubleClickMaximisesAndShowsTheRestoreIcon)
{
    auto* bar = new WindowTitleBar(channel, window.get());
    bar->setGeometry(0, 0, 800, ChromeStyle::titleBarHeight);
    host->answer("isMaximized", Value(false));
    window->show();
    QApplication::setActiveWindow(window.get());
    // Showing and activating the window makes the bar query the state once. The calls are cleared
    // afterwards so later checks see only the click's calls.
    ASSERT_TRUE(spinUntil([&] { return methods().contains(QStringLiteral("isMaximized")); }));
    spinUntil([] { return false; }, 50);
    host->calls.clear();

    host->answer("isMaximized", Value(true));
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 20));
    ASSERT_TRUE(spinUntil([&] { return bar->maximized(); }));
    // The bar sends the command, then reads the state back, rather than assuming the result.
    EXPECT_EQ(methods(), (QStringList{QStringLiteral("maximize"), QStringLiteral("isMaximized")}));
    EXPECT_EQ(bar->maximizeButton()->icon(), Icons::filterNone);

    host->calls.clear();
    host->answer("isMaximized", Value(false));
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !bar->maximized(); }));
    // The same "maximize" call is sent to restore, so the host toggles. The icon follows the state
    // it reads back.
    EXPECT_EQ(methods(), (QStringList{QStringLiteral("maximize"), QStringLiteral("isMaximized")}));
    EXPECT_EQ(bar->maximizeButton()->icon(), Icons::cropSquare);

    host->calls.clear();
    QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return host->calls.size() == 2; }));
    EXPECT_EQ(methods(), (QStringList{QStringLiteral("minimize"), QStringLiteral("close")}));
}

// The host answers "close" but tears the window down (and the app with it) before the answer
// arrives: the app leaves the channel with the call still waiting. That is a quit, not a crash;
// a host that refuses a command still is one.
TEST_F(ChromeTest, CloseRacingTheHostsTearDownIsNoCrash)
{
    const QString folder = homeFile(QStringLiteral("program"));
    QDir().mkpath(folder);
    CrashLog::setFolder(folder);
    QStringList reports;
    // The destructor runs even when an ASSERT returns early, so no sink or crash folder leaks into
    // later tests.
    struct Restore {
        ~Restore()
        {
            Guard::clearSink();
            CrashLog::resetFolder();
        }
    } restore;
    Guard::setSink([&reports](const EscapedError& escaped) { reports << escaped.message; });
    auto* bar = new WindowTitleBar(channel, window.get());
    bar->setGeometry(0, 0, 800, ChromeStyle::titleBarHeight);
    window->show();

    // The host records the call but never answers, leaving it pending when the channel
    // disconnects.
    host->hold("close");
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return methods().contains(QStringLiteral("close")); }));
    channel.disconnectHost(); // what the app's shutdown does
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(reports, QStringList());
    EXPECT_FALSE(QFileInfo::exists(CrashLog::path()));

    host.reset();
    host = std::make_unique<FakeHost>(channel);
    // A fresh host on the same channel. This time an explicit error must reach the sink and write
    // the crash log.
    host->answerError("minimize", "refused");
    QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return reports.size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(CrashLog::path()));
}

TEST_F(ChromeTest, TheCloseButtonIsRedOnlyWhileThePointerIsOverIt)
{
    // The bar hidden and shown again with the window moved (mini mode and back): the button got
    // no leave, yet the pointer is elsewhere.
    auto* bar = new WindowTitleBar(channel, window.get());
    bar->setGeometry(0, 0, 800, ChromeStyle::titleBarHeight);
    window->show();
    WinButton* close = bar->closeButton();
    // The reference image of the button with no hover, compared against each later grab.
    const QImage idle = close->grab().toImage();
    const QPoint inside = close->mapToGlobal(close->rect().center());
    QCursor::setPos(inside);
    QEnterEvent enter(QPointF(close->rect().center()), QPointF(close->rect().center()), QPointF(inside));
    QApplication::sendEvent(close, &enter);
    const auto paintedRed = [&] { return close->grab().toImage() != idle; };
    ASSERT_TRUE(paintedRed());

    bar->hide();
    // Moved while the bar is hidden, so the button never receives a leave event.
    QCursor::setPos(window->mapToGlobal(QPoint(400, 400)));
    bar->show();
    EXPECT_FALSE(paintedRed());
    EXPECT_FALSE(close->hovered());
}

TEST_F(ChromeTest, DraggingTheBarStartsOneSystemMoveThenRereadsTheState)
{
    auto* bar = new WindowTitleBar(channel, window.get());
    bar->setGeometry(0, 0, 800, ChromeStyle::titleBarHeight);
    window->show();
    ASSERT_TRUE(spinUntil([&] { return methods().contains(QStringLiteral("isMaximized")); }));
    host->calls.clear();
    host->answer("isMaximized", Value(true));
    const QPoint start(200, 20);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    dragTo(bar, start + QPoint(1, 0), bar->mapToGlobal(start + QPoint(1, 0)));
    // A 1 px move stays under the drag distance and must not start a system move.
    EXPECT_TRUE(host->calls.empty()) << "not past the drag distance yet";
    dragTo(bar, start + QPoint(30, 0), bar->mapToGlobal(start + QPoint(30, 0)));
    dragTo(bar, start + QPoint(60, 0), bar->mapToGlobal(start + QPoint(60, 0)));
    ASSERT_TRUE(spinUntil([&] { return bar->maximized(); }));
    // Two moves past the threshold still give only one startDrag, then a state read.
    EXPECT_EQ(methods(), (QStringList{QStringLiteral("startDrag"), QStringLiteral("isMaximized")}));
}

TEST_F(ChromeTest, EdgeZonesSendTheirCodesAndTheGripOwnsTheCorner)
{
    auto* edges = new WindowEdgeResizers(channel, window.get());
    auto* grip = new WindowResizeGrip(channel, window.get());
    window->show();
    struct Case {
        QPoint at;
        int edge;
    };
    // On the 800×600 window: left 10, right 11, top 12, top-left 13, top-right 14, bottom 15,
    // bottom-left 16, and 0 in the middle.
    const QList<Case> cases{
        {{2, 300}, 10},
        {{797, 300}, 11},
        {{400, 2}, 12},
        {{400, 597}, 15},
        {{3, 3}, 13},
        {{796, 3}, 14},
        {{3, 596}, 16},
        {{400, 300}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(edges->edgeAt(c.at), c.edge);
    }
    EXPECT_EQ(window->childAt(QPoint(799, 599)), grip);
    // The grip covers at least the last 16×16 px of the corner, above the edge resizers.
    EXPECT_EQ(window->childAt(QPoint(784, 584)), grip);
    EXPECT_EQ(window->childAt(QPoint(400, 300)), nullptr) << "the middle belongs to the content";
    EXPECT_EQ(window->childAt(QPoint(2, 300)), edges);
    // Still in the bottom edge zone but left of the grip, so the resizers get it.
    EXPECT_EQ(window->childAt(QPoint(781, 598)), edges) << "the corner zone outside the grip";

    QTest::mousePress(edges, Qt::LeftButton, {}, QPoint(3, 596));
    ASSERT_TRUE(spinUntil([&] { return !host->calls.empty(); }));
    EXPECT_EQ(host->calls[0].method, "startResize");
    // Pressing in the bottom-left zone sends startResize with its edge code, 16.
    EXPECT_EQ(host->calls[0].argument, Value::map({{"edge", 16}}));
}

TEST_F(ChromeTest, GripSendsGlobalMovesInPhysicalPixels)
{
    auto* grip = new WindowResizeGrip(channel, window.get());
    window->show();
    const double ratio = grip->ratio();
    // The ratio is only pinned when the run forces a 1.5 scale. Otherwise the expected values
    // follow whatever ratio the grip reports.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("1.5")) {
        EXPECT_DOUBLE_EQ(ratio, 1.5);
    }
    const QPoint local(8, 8);
    const QPoint global = grip->mapToGlobal(local);
    QTest::mousePress(grip, Qt::LeftButton, {}, local);
    // The grip moved with the corner: the local position is the same, the global one is not.
    dragTo(grip, local, global + QPoint(10, 4));
    dragTo(grip, local, global + QPoint(7, 4));
    ASSERT_TRUE(spinUntil([&] { return host->calls.size() == 2; }));
    EXPECT_EQ(host->calls[0].method, "resizeBy");
    EXPECT_EQ(host->calls[0].argument, Value::map({{"dx", 10 * ratio}, {"dy", 4 * ratio}}));
    EXPECT_EQ(host->calls[1].argument, Value::map({{"dx", -3 * ratio}, {"dy", 0.0}}));
}

} // namespace
