/*
 * Drives the overlay layer on a shown 800×600 window whose line edit holds focus. Each test opens
 * dialogs or sheets and awaits their Completion through a small coroutine that records the resumed
 * value and how often it resumed. Overlays are closed by a barrier click, Escape, a handle drag,
 * an explicit close, or deleting the opener or the window. The tests then check that one result
 * arrived, how many overlays remain and where focus went. A last test covers MessageBar replacing
 * its message per window.
 */
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "support/Await.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"

using tavix::test::spinUntil;

namespace {

// Shared with the watching coroutine so the result can be read after it ends. A resume count above
// one would mean a doubled result.
struct Outcome {
    int resumes = 0;
    QVariant value;
};

QCoro::Task<> watch(Completion done, std::shared_ptr<Outcome> outcome)
{
    // Suspends until the overlay closes. The value is what close passed, or a dismissal value that
    // Overlays::dismissed recognises.
    QVariant value = co_await done;
    outcome->value = value;
    ++outcome->resumes;
}

class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        below = new QLineEdit(window.get());
        below->setGeometry(10, 10, 200, 30);
        window->show();
        below->setFocus();
        // Processing events here lets the window show and focus settle before a test opens
        // anything.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is deleted first, then events are processed, so anything deferred for
        // deletion goes before the next test.
        window.reset();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<Outcome> open(
        bool sheet, QWidget* content, Overlays::Options options = {}, QWidget* opener = nullptr)
    {
        auto outcome = std::make_shared<Outcome>();
        // An overlay opens over the opener when one is given, otherwise over the window itself.
        QWidget* from = opener ? opener : window.get();
        Completion done = sheet ? Overlays::sheet(from, content, options) : Overlays::dialog(from, content, options);
        // Each watching task is kept in tasks for the rest of the test.
        tasks.push_back(watch(done, outcome));
        return outcome;
    }

    // Lets the result arrive, then checks it came exactly once.
    static void settle(const std::shared_ptr<Outcome>& outcome)
    {
        // Waits at most 2000 ms for the first resume. The extra event pass lets any second resume
        // land before the caller checks the count.
        spinUntil([&] { return outcome->resumes > 0; }, 2000);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* below = nullptr;
    std::vector<QCoro::Task<>> tasks;
};

} // namespace

TEST_F(OverlaysTest, EachWayOfClosingGivesOneResult)
{
    enum class Way { barrier, escape, value, handleDrag };
    const struct {
        Way way;
        bool sheet;
        bool dismissed;
    } cases[] = {
        {Way::barrier, false, true},
        {Way::escape, true, true},
        {Way::value, true, false},
        {Way::handleDrag, true, true},
    };
    for (const auto& c : cases) {
        auto* content = new QLineEdit;
        auto outcome = open(c.sheet, content);
        ASSERT_EQ(Overlays::count(window.get()), 1);
        EXPECT_TRUE(content->hasFocus()); // focus moved in
        // The content sits in a panel whose parent is the layer covering the window, so clicks and
        // drags are sent to that layer.
        QWidget* layer = content->parentWidget()->parentWidget();
        switch (c.way) {
        // (3, 3) is near the window's corner, away from the panel, so the click lands on the
        // barrier.
        case Way::barrier: QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3)); break;
        case Way::escape: QTest::keyClick(content, Qt::Key_Escape); break;
        case Way::value: Overlays::close(content, QStringLiteral("picked")); break;
        case Way::handleDrag: {
            // A point 8 pixels below the panel's top edge and 100 in from its left is taken to be
            // on the sheet's handle.
            const QPoint handle = content->parentWidget()->geometry().topLeft() + QPoint(100, 8);
            QTest::mousePress(layer, Qt::LeftButton, {}, handle);
            // The move is built by hand with the left button held, so the layer receives a drag
            // 150 pixels downward rather than a plain move.
            QMouseEvent move(QEvent::MouseMove, handle + QPoint(0, 150), layer->mapToGlobal(handle + QPoint(0, 150)),
                Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(layer, &move);
            QTest::mouseRelease(layer, Qt::LeftButton, {}, handle + QPoint(0, 150));
            break;
        }
        }
        settle(outcome);
        EXPECT_EQ(outcome->resumes, 1);
        EXPECT_EQ(Overlays::dismissed(outcome->value), c.dismissed);
        if (!c.dismissed) {
            EXPECT_EQ(outcome->value.toString(), QStringLiteral("picked"));
        }
        EXPECT_EQ(Overlays::count(window.get()), 0);
        EXPECT_TRUE(below->hasFocus()); // focus given back
    }
}

TEST_F(OverlaysTest, ClickOnThePanelDoesNotClose)
{
    auto* content = new QWidget;
    content->setMinimumSize(200, 150);
    auto outcome = open(false, content);
    QWidget* layer = content->parentWidget()->parentWidget();
    // The window's centre is expected to fall on the dialog panel, and a click there leaves the
    // dialog open.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(400, 300));
    QCoreApplication::processEvents();
    EXPECT_EQ(Overlays::count(window.get()), 1);
    EXPECT_EQ(outcome->resumes, 0);
}

TEST_F(OverlaysTest, UndismissibleIgnoresBarrierAndEscape)
{
    auto* content = new QLineEdit;
    auto outcome = open(false, content, {.dismissible = false});
    QWidget* layer = content->parentWidget()->parentWidget();
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(content, Qt::Key_Escape);
    // dismissTop also refuses an undismissible overlay and reports that by returning false.
    EXPECT_FALSE(Overlays::dismissTop(window.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(Overlays::count(window.get()), 1);
    // Closing with a value still works, and the result is that value.
    Overlays::close(content, true);
    settle(outcome);
    EXPECT_TRUE(outcome->value.toBool());
}

TEST_F(OverlaysTest, StackedOverlaysCloseTopFirstAndKeepFocusInside)
{
    auto* lower = new QLineEdit;
    auto first = open(true, lower);
    auto* upper = new QLineEdit;
    auto second = open(false, upper);
    EXPECT_EQ(Overlays::topContent(window.get()), upper);
    // Focus moved to the widget below is pulled back into the top overlay.
    below->setFocus(); // input below is out of reach while an overlay is open
    EXPECT_TRUE(upper->hasFocus());

    QTest::keyClick(upper, Qt::Key_Escape);
    settle(second);
    EXPECT_EQ(second->resumes, 1);
    // Escape closes only the dialog on top. The sheet under it stays open and takes focus back.
    EXPECT_EQ(first->resumes, 0);
    EXPECT_EQ(Overlays::topContent(window.get()), lower);
    EXPECT_TRUE(lower->hasFocus());
}

TEST_F(OverlaysTest, OpenerOrWindowGoingDismissesOnce)
{
    auto* opener = new QWidget(window.get());
    auto byOpener = open(true, new QLineEdit, {}, opener);
    // Deleting the opener dismisses the overlay it opened, and that overlay is removed from the
    // window.
    delete opener;
    settle(byOpener);
    EXPECT_EQ(byOpener->resumes, 1);
    EXPECT_TRUE(Overlays::dismissed(byOpener->value));
    EXPECT_EQ(Overlays::count(window.get()), 0);

    auto byWindow = open(false, new QLineEdit);
    // Once the window is reset here, TearDown's reset has nothing left to delete.
    window.reset();
    settle(byWindow);
    EXPECT_EQ(byWindow->resumes, 1);
    EXPECT_TRUE(Overlays::dismissed(byWindow->value));
}

TEST_F(OverlaysTest, MessageBarReplacesItsMessageAndStaysPlain)
{
    MessageBar* first = MessageBar::show(window.get(), QStringLiteral("one"));
    // Shown from a child of the window, the bar still replaces that window's current bar with a
    // new object. It keeps the markup as plain text and stays within the window's height.
    MessageBar* second = MessageBar::show(below, QStringLiteral("<b>two</b>"));
    EXPECT_EQ(MessageBar::current(window.get()), second);
    EXPECT_EQ(second->text(), QStringLiteral("<b>two</b>"));
    EXPECT_NE(first, second);
    EXPECT_LE(second->geometry().bottom(), window->height());
}
