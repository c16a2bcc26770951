/*
 * Tests the shared-element flight that PageStack runs between a tile on the home page and a tile
 * on a pushed page, both tagged "art". A Tile paints a red square for the flying copy and reports
 * its corner radius. The fixture places the bar tile at (20, 340), 40×40 with radius 10, and each
 * new page's tile at (200, 60), 200×200 with radius 18. The tests move the flight's animation by
 * hand and check where the copy stands, which tiles are concealed, the return flight on pop, and
 * the cases where no flight starts.
 */
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/pages/SharedElement.h"
#include "widgets/kit/pages/SharedFlight.h"

using tavix::test::spinUntil;

namespace {

// A square that takes part in flights and counts how often it painted itself.
class Tile : public QWidget, public SharedElement {
public:
    Tile(const QRect& place, double radius, QWidget* parent) : QWidget(parent), SharedElement(this), m_radius(radius)
    {
        setGeometry(place);
        // Both tiles carry this tag, which is what pairs them for a flight.
        setSharedTag(QStringLiteral("art"));
    }
    void paintShared(QPainter& painter, const QRectF& box, double) const override { painter.fillRect(box, Qt::red); }
    double sharedRadius() const override { return m_radius; }

private:
    double m_radius;
};

// Interpolates each edge linearly, to predict where the copy should stand at progress t.
QRectF between(const QRectF& a, const QRectF& b, double t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
        a.height() + (b.height() - a.height()) * t);
}

class SharedFlightTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        stack = new PageStack(window.get());
        stack->resize(600, 400);
        auto* home = new QWidget;
        barTile = new Tile(QRect(20, 340, 40, 40), 10, home);
        stack->setFirst(home, QStringLiteral("home"));
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
        TempHomeTest::TearDown();
    }

    QWidget* page(bool withTile = true)
    {
        auto* widget = new QWidget;
        pageTile = new Tile(QRect(200, 60, 200, 200), 18, widget);
        // A hidden page tile leaves the bar tile without a partner, so no flight starts.
        pageTile->setVisible(withTile);
        return widget;
    }
    // Nothing flies any more: no layer over the stack and no element concealed.
    bool settled() const
    {
        return spinUntil([&] {
            // Layers that landed from test code (outside an event loop) go on the next pass.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return stack->findChildren<SharedFlight*>().isEmpty() && !barTile->concealed()
                && (!pageTile || !pageTile->concealed());
        });
    }

    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    Tile* barTile = nullptr;
    // This is a QPointer because popped pages and their tiles are deleted, and the last test
    // checks that it has gone null.
    QPointer<Tile> pageTile;
};

} // namespace

TEST_F(SharedFlightTest, TheCopyFliesFromTheBarToThePageAndLandsThere)
{
    auto opened = stack->push(QStringLiteral("player"), page());
    SharedFlight* flight = stack->flight();
    ASSERT_NE(flight, nullptr);
    // During the flight both real tiles are concealed, and only the copy on the flight layer
    // shows.
    EXPECT_TRUE(barTile->concealed());
    EXPECT_TRUE(pageTile->concealed());
    EXPECT_TRUE(flight->isVisible());

    const QRectF start(20, 340, 40, 40);
    const QRectF end(200, 60, 200, 200);
    EXPECT_EQ(flight->standOf(QStringLiteral("art"))->box, start);
    EXPECT_EQ(flight->standOf(QStringLiteral("art"))->radius, 10);

    // At half the duration the eased progress is already past 0.5.
    flight->animation()->setCurrentTime(SharedFlight::durationMs() / 2);
    const double t = flight->animation()->currentValue().toDouble();
    EXPECT_GT(t, 0.5); // quick out, gentle in
    EXPECT_LT(t, 1.0);
    EXPECT_EQ(flight->standOf(QStringLiteral("art"))->box, between(start, end, t));
    // The radius follows the same progress from 10 to 18. For example, at t = 0.6 it would be 10 +
    // 8 × 0.6 = 14.8.
    EXPECT_DOUBLE_EQ(flight->standOf(QStringLiteral("art"))->radius, 10 + 8 * t);
    // A tag that no tile carries gives no stand.
    EXPECT_FALSE(flight->standOf(QStringLiteral("other")));

    // Jumping to the end lands the copy. settled then waits for the layer to go away and the tiles
    // to show again.
    flight->animation()->setCurrentTime(SharedFlight::durationMs());
    ASSERT_TRUE(settled());
    EXPECT_EQ(stack->flight(), nullptr);
    EXPECT_TRUE(pageTile->isVisible());
}

TEST_F(SharedFlightTest, ClosingMidFlightTurnsTheCopyBackAndLeavesNothingBehind)
{
    auto opened = stack->push(QStringLiteral("player"), page());
    SharedFlight* out = stack->flight();
    ASSERT_NE(out, nullptr);
    out->animation()->setCurrentTime(SharedFlight::durationMs() / 3);
    // Copied by value, because the outbound flight ends when the page is popped.
    const SharedFlight::Stand midway = *out->standOf(QStringLiteral("art"));

    ASSERT_TRUE(stack->pop());
    // Popping mid-flight starts a new flight back rather than reusing the outbound one.
    SharedFlight* back = stack->flight();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, out);
    EXPECT_FALSE(out->isVisible()); // the first one landed at once
    const SharedFlight::Stand start = *back->standOf(QStringLiteral("art"));
    // The return flight starts where the outbound copy stood at a third of its run, so the copy
    // does not jump.
    EXPECT_EQ(start.box, midway.box);
    EXPECT_DOUBLE_EQ(start.radius, midway.radius);
    EXPECT_TRUE(barTile->concealed());

    // Opened again before the copy is home, then left to finish.
    auto reopened = stack->push(QStringLiteral("player"), page());
    ASSERT_NE(stack->flight(), nullptr);
    // Popping the reopened page before its flight lands still ends with the home page alone and
    // the bar tile showing.
    ASSERT_TRUE(stack->pop());
    ASSERT_TRUE(settled());
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(barTile->isVisible());
}

TEST_F(SharedFlightTest, NothingFliesWithAnimationsStoppedOrWithoutAPartner)
{
    AnimationGate::setStopped(window.get(), true);
    auto stopped = stack->push(QStringLiteral("player"), page());
    // With animations stopped on the window, push and pop start no flight and conceal nothing.
    EXPECT_EQ(stack->flight(), nullptr);
    EXPECT_FALSE(barTile->concealed());
    EXPECT_FALSE(pageTile->concealed());
    ASSERT_TRUE(stack->pop());
    EXPECT_EQ(stack->flight(), nullptr);
    AnimationGate::setStopped(window.get(), false);

    // The page's element is hidden (the lyrics stand in the cover's place): the page still moves.
    auto hidden = stack->push(QStringLiteral("player"), page(false));
    EXPECT_EQ(stack->flight(), nullptr);
    EXPECT_FALSE(barTile->concealed());
    EXPECT_EQ(stack->topName(), QStringLiteral("player"));
}

TEST_F(SharedFlightTest, AHiddenDestinationEndsItsCopyAndTheStackGoingAwayRevealsAll)
{
    auto opened = stack->push(QStringLiteral("player"), page());
    SharedFlight* flight = stack->flight();
    ASSERT_NE(flight, nullptr);
    pageTile->hide();
    // Once its destination is hidden, the copy is dropped mid-flight and the bar tile shows again.
    flight->animation()->setCurrentTime(SharedFlight::durationMs() / 2);
    EXPECT_FALSE(barTile->concealed());
    EXPECT_FALSE(flight->standOf(QStringLiteral("art")));

    ASSERT_TRUE(stack->pop());
    auto again = stack->push(QStringLiteral("player"), page());
    ASSERT_NE(stack->flight(), nullptr);
    // Deleting the stack deletes its pages with it, so pageTile goes null. stack is set to null so
    // nothing later uses it.
    delete stack; // pages and layer go together
    stack = nullptr;
    QCoreApplication::processEvents();
    EXPECT_FALSE(pageTile);
}
