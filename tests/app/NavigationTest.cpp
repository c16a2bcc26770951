/*
 * Tests the navigation shell: how a stored tab order is parsed, kept and changed by dragging in
 * the side nav, the switch between wide and narrow layouts, when tab pages are built and shown,
 * where the focus goes when pages hide or are pushed, which pushed pages get a player bar, mini
 * mode, and the route table. The pure helpers of TabRegistry and SideNav are checked without a
 * window. The other tests build a root through RootFixture and read its shell, page stack and
 * preference store, while FullPaints counts large paints of a widget to check how often the
 * start-up repaints the shell.
 */
#include <QApplication>
#include <algorithm>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include "RootFixture.h"
#include "app/navigation/NavigationShell.h"
#include "app/navigation/TabRegistry.h"
#include "screens/common/PageRoutes.h"
#include "screens/home/HomeCards.h"
#include "screens/common/Route.h"
#include "services/downloads/DownloaderProgress.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/shell/NavStyle.h"
#include "widgets/kit/text/TextController.h"
#include "widgets/shell/SideNav.h"
#include "widgets/shell/TavixNavBar.h"

using tavix::test::spinUntil;

namespace {

// No SetUp of its own: each test calls makeRoot itself, some after writing preferences that must
// be in place before the root reads them.
class NavigationTest : public RootFixture {};

// Counts the paints of a widget that cover most of it.
class FullPaints : public QObject {
public:
    // Filters the widget's own events; the object has to outlive the paints it counts.
    explicit FullPaints(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            const QRect painted = static_cast<QPaintEvent*>(event)->region().boundingRect();
            // "Most" means more than half the area. For a 1280×800 widget, a region whose bounding
            // rect is 1280×401 counts, while 1280×400 gives exactly half and does not.
            if (painted.width() * painted.height() * 2 > m_widget->width() * m_widget->height())
                ++count;
        }
        // Never consumes the event, so the widget still paints.
        return false;
    }

private:
    QWidget* m_widget;
};

TEST(NavOrderTest, OnlyAStoredOrderNamingEveryTabOnceIsTaken)
{
    const auto texts = [](const char* joined) {
        // KeepEmptyParts keeps the empty text between two commas, so "4,,0x2" yields an empty
        // entry that must be dropped like any other non-number.
        return QString::fromLatin1(joined).split(QLatin1Char(','), Qt::KeepEmptyParts);
    };
    struct Case {
        QStringList stored;
        std::optional<QList<int>> expected;
    };
    const QList<Case> cases{
        {texts("4,3,2,1,0"), QList<int>{4, 3, 2, 1, 0}},
        {texts("2,0,1,3,4"), QList<int>{2, 0, 1, 3, 4}},
        // A text that does not read as a number is dropped; the rest still names every tab once.
        {texts("0,1,2,x,3,4"), QList<int>{0, 1, 2, 3, 4}},
        {texts("4,,0x2,3,2,1,0"), QList<int>{4, 3, 2, 1, 0}},
        // Too few, repeated, out of range, too many: the default order stays.
        {texts("0,1,2,3"), std::nullopt},
        {texts("0,1,1,3,4"), std::nullopt},
        {texts("0,1,2,3,5"), std::nullopt},
        {texts("-1,1,2,3,4"), std::nullopt},
        {texts("4,3,2,1,0,5"), std::nullopt},
        {texts("4,3,2,1,0,0"), std::nullopt},
        {texts("3,1"), std::nullopt},
        {{}, std::nullopt},
        {texts("x,7,-3"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.join(QLatin1Char(',')).toStdString());
        // Only an order that names each of the five tabs exactly once, after dropping non-numbers,
        // is accepted; anything else gives nullopt.
        const std::optional<QList<int>> order = TabRegistry::orderFromStored(c.stored);
        EXPECT_EQ(order, c.expected);
        // What is stored again reads back the same.
        if (order) {
            // Storing an accepted order and reading it back must give the same order.
            EXPECT_EQ(TabRegistry::orderFromStored(TabRegistry::storedOrder(*order)), order);
        }
    }
}

TEST(NavOrderTest, EveryTabHasAnIdOfItsOwn)
{
    QList<TabId> ids;
    // Collects the ids in turn, and each new id must not be one seen before.
    for (const TabEntry& tab : TabRegistry::all()) {
        EXPECT_FALSE(ids.contains(tab.id)) << tab.name.toStdString();
        ids.append(tab.id);
    }
}

TEST(NavOrderTest, DropSlotAfterTheItemIsLoweredByOne)
{
    // Slots lie between items: item 0 dropped into slot 5, after the last item, moves to index 4,
    // while a slot before the item, such as 1 for item 3, is used unchanged.
    EXPECT_EQ(SideNav::dropMove(0, 5), std::make_pair(0, 4));
    EXPECT_EQ(SideNav::dropMove(3, 1), std::make_pair(3, 1));
    // Slots 2 and 3 are both right next to item 2, so dropping it there moves nothing.
    EXPECT_EQ(SideNav::dropMove(2, 2), std::nullopt);
    EXPECT_EQ(SideNav::dropMove(2, 3), std::nullopt);
}

TEST(NavOrderTest, PercentIsRoundedDown)
{
    // The fraction is floored after scaling, with the percent sign first: 0.427 gives %42, and
    // 0.999 gives %99 rather than %100.
    EXPECT_EQ(SideNav::percentText(0.427), QStringLiteral("%42"));
    EXPECT_EQ(SideNav::percentText(0.29), QStringLiteral("%29"));
    EXPECT_EQ(SideNav::percentText(0.999), QStringLiteral("%99"));
    EXPECT_EQ(SideNav::percentText(1.0), QStringLiteral("%100"));
}

TEST_F(NavigationTest, StoredOrderIsReadAtFirstShowAndDraggingToTheEndStoresTheNewOrder)
{
    // Written before makeRoot, because the order is read when the root is first shown.
    homeStore().set(PrefKeys::navOrder,
        {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")});
    makeRoot();
    EXPECT_EQ(root->navOrder(), (QList<int>{2, 0, 1, 3, 4}));
    SideNav* side = root->shell()->sideNav();
    ASSERT_EQ(side->items().size(), 5);
    // With the order 2,0,1,3,4 the first side item is tab 2, labelled Downloader, which also puts
    // the downloader at position 0.
    EXPECT_EQ(side->items()[0].label, QStringLiteral("Downloader"));
    EXPECT_EQ(side->downloaderPosition(), 0);

    // The progress line sits under the first item.
    root->parts().downloaderProgress().update(true, 0.5);
    EXPECT_TRUE(side->progressShown());
    // The progress line adds room under item 0, so item 1 starts more than the usual spacing plus
    // one pixel below it.
    EXPECT_GT(side->itemRect(1).top(), side->itemRect(0).bottom() + NavStyle::itemSpacing + 1);
    root->parts().downloaderProgress().update(false, std::nullopt);

    // Selecting the first item selects tab 2; the bottom bar keeps the fixed order.
    QTest::mouseClick(side, Qt::LeftButton, {}, side->itemRect(0).center());
    EXPECT_EQ(root->currentTab(), 2);
    // The bottom bar keeps the registry order, so Downloader is still its item at index 2.
    EXPECT_EQ(root->shell()->navItems()[2].label, QStringLiteral("Downloader"));

    // Drag the first item below the last.
    const QPoint from = side->itemRect(0).center();
    // Eight pixels below the last item, the slot after it, which ends as the last position.
    const QPoint to(from.x(), side->itemRect(4).bottom() + 8);
    QTest::mousePress(side, Qt::LeftButton, {}, from);
    // A move in between, before the final move reaches the drop point.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 20)), side->mapToGlobal(QPointF(from + QPoint(0, 20))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(side, &move);
    QMouseEvent move2(
        QEvent::MouseMove, QPointF(to), side->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(side, &move2);
    QTest::mouseRelease(side, Qt::LeftButton, {}, to);
    // Tab 2 leaves the front and goes to the end; the new order is also written to the store as
    // text.
    EXPECT_EQ(root->navOrder(), (QList<int>{0, 1, 3, 4, 2}));
    EXPECT_EQ(homeStore().find(PrefKeys::navOrder),
        (QStringList{
            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("2")}));
    EXPECT_EQ(root->currentTab(), 2) << "a drag selects nothing";
}

TEST_F(NavigationTest, DefaultOrderDraggedToTheEndBecomesOneTwoThreeFourZero)
{
    makeRoot();
    // dropMove(0, 5) gives the target index 4, so tab 0 moves from the front to the end.
    root->reorderNav(0, SideNav::dropMove(0, 5)->second);
    EXPECT_EQ(root->navOrder(), (QList<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(homeStore().find(PrefKeys::navOrder),
        (QStringList{
            QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("0")}));
}

TEST_F(NavigationTest, WideFromNineHundredPixels)
{
    // 900 pixels is the smallest wide width; at 899 the shell turns narrow, shows the bottom bar
    // and now-playing bar, and hides the player bar.
    makeRoot(900, 700);
    EXPECT_TRUE(root->shell()->wide());
    EXPECT_TRUE(root->shell()->sideNav()->isVisible());
    EXPECT_FALSE(root->shell()->bottomBar()->isVisible());
    window->resize(899, 700);
    settle();
    EXPECT_FALSE(root->shell()->wide());
    EXPECT_TRUE(root->shell()->bottomBar()->isVisible());
    EXPECT_TRUE(root->shell()->nowPlayingBar()->isVisible());
    EXPECT_FALSE(root->shell()->playerBar()->isVisible());
}

TEST_F(NavigationTest, TappingSearchAgainSelectsTheWholeSearchText)
{
    makeRoot(800, 700);
    TavixNavBar* bar = root->shell()->bottomBar();
    // "queen" has five characters, so a full selection is start 0 and length 5.
    root->searchController()->setText(QStringLiteral("queen"));
    bar->tap(1);
    EXPECT_EQ(root->currentTab(), 1);
    EXPECT_EQ(root->searchController()->selectionLength(), 0) << "the first tap only switches";
    bar->tap(1);
    EXPECT_EQ(root->searchController()->selectionStart(), 0);
    EXPECT_EQ(root->searchController()->selectionLength(), 5);
}

TEST_F(NavigationTest, OnlyTheCurrentTabIsShownAndHiddenPagesStayAlive)
{
    makeRoot();
    // A QPointer becomes null if the page is deleted, so the checks below show it was only hidden.
    QPointer<QWidget> home = root->shell()->page(0);
    root->setCurrentTab(3);
    // The page transition runs on the clock; a starved machine needs longer than its duration.
    EXPECT_TRUE(tavix::test::spinUntil(
        [&] { return root->shell()->page(3)->isVisible() && home && !home->isVisible(); }, 5000));
    ASSERT_TRUE(home);
    EXPECT_TRUE(root->shell()->page(3)->isVisible());
    EXPECT_FALSE(home->isVisible());
}

TEST_F(NavigationTest, TheOtherTabsPagesFollowTheFirstFrameHiddenAndInTabOrder)
{
    makeRoot();
    NavigationShell* shell = root->shell();
    ASSERT_TRUE(spinUntil([shell] { return shell->pagesBuilt(); }));
    QList<QWidget*> pages;
    for (int tab = 0; tab < TabRegistry::count(); ++tab)
        pages << shell->page(tab);
    QList<QWidget*> stacked;
    // The pages' order among their parent's children is their stacking order, which must match the
    // tab order.
    for (QObject* child : pages[0]->parentWidget()->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && pages.contains(widget))
            stacked << widget;
    }
    EXPECT_EQ(stacked, pages);
    EXPECT_TRUE(pages[0]->isVisible());
    for (int tab = 1; tab < TabRegistry::count(); ++tab)
        EXPECT_FALSE(pages[tab]->isVisible()) << tab;

    // A tab chosen before its page came gets it at once.
    delete window;
    makeRoot(1280, 800, false);
    window->show();
    EXPECT_FALSE(root->shell()->pagesBuilt());
    // Choosing a tab before its page exists builds the pages at once.
    root->setCurrentTab(4);
    EXPECT_TRUE(root->shell()->pagesBuilt());
    NavigationShell* second = root->shell();
    EXPECT_TRUE(spinUntil([second] { return second->page(4)->isVisible(); }));
    EXPECT_FALSE(second->page(0)->isVisible());
}

TEST_F(NavigationTest, TheStartUpPaintsTheShellOnceWhileTheOtherPagesAreBuilt)
{
    makeRoot(1280, 800, false);
    NavigationShell* shell = root->shell();
    FullPaints paints(shell);
    window->show();
    // Waits for the first full paint and for the other pages to finish building, then checks that
    // building them caused no further full paint.
    ASSERT_TRUE(spinUntil([&] { return paints.count > 0; }));
    ASSERT_TRUE(spinUntil([shell] { return shell->pagesBuilt(); }));
    settle(200);
    EXPECT_EQ(paints.count, 1);
}

// A page that hides with the focus in it would hand the focus down the window's chain to a
// button of the player bar, which then shows its focus ring and takes the next key.
TEST_F(NavigationTest, TheFocusOfALeavingPageGoesToTheNewPageAndComesBack)
{
    // The first-run guide would take the focus for itself.
    homeStore().set(PrefKeys::onboardingDone, true);
    makeRoot();
    NavigationShell* shell = root->shell();
    ASSERT_TRUE(spinUntil([shell] { return shell->pagesBuilt(); }));
    auto* field = new QLineEdit(shell->page(0));
    field->show();
    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == field; }, 2000));
    // Each new tab's page must take the focus from the page that leaves, and going back to Home
    // must return it to the field.
    for (const int tab : {4, 3, 0}) {
        root->setCurrentTab(tab);
        QWidget* page = shell->page(tab);
        ASSERT_TRUE(spinUntil([page] { return page->isVisible(); }, 5000)) << tab;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == page || page->isAncestorOf(focus)))
            << tab << ": " << (focus ? focus->metaObject()->className() : "nothing");
    }
    EXPECT_EQ(QApplication::focusWidget(), field) << "home gets back the part that had the focus";
}

TEST_F(NavigationTest, TheFocusOfAPageCoveredByAPushedPageGoesIntoItAndComesBack)
{
    // The first-run guide would take the focus for itself.
    homeStore().set(PrefKeys::onboardingDone, true);
    makeRoot();
    NavigationShell* shell = root->shell();
    ASSERT_TRUE(spinUntil([shell] { return shell->pagesBuilt(); }));
    auto* field = new QLineEdit(shell->page(0));
    field->show();
    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == field; }, 2000));
    auto* pushed = new QWidget;
    root->pageStack()->push(QStringLiteral("playlist"), pushed);
    ASSERT_TRUE(spinUntil([pushed] { return pushed->isVisible(); }, 5000));
    // The pushed page, or the frame the stack wraps it in.
    QWidget* focus = QApplication::focusWidget();
    // The stack may wrap the pushed page in a frame, so the focus may be on that frame instead.
    EXPECT_TRUE(focus && (focus == pushed || focus->isAncestorOf(pushed)))
        << (focus ? focus->metaObject()->className() : "nothing");
    root->pageStack()->pop();
    ASSERT_TRUE(spinUntil([field] { return field->isVisible(); }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), field) << "the page below gets back the part that had the focus";
}

TEST_F(NavigationTest, PushedPagesGetTheBarOfTheWindowWidthExceptThePlayer)
{
    makeRoot(1280, 800);
    PageStack* stack = root->pageStack();
    stack->push(QStringLiteral("playlist"), new QWidget);
    stack->push(QStringLiteral("player"), new QWidget);
    settle(400);
    ASSERT_EQ(stack->depth(), 3);
    // Returns the index-th bar frame found in the stack, or null when there are fewer.
    auto frameOf = [stack](int index) {
        return qobject_cast<PushedPageBar*>(stack->findChildren<PushedPageBar*>().value(index));
    };
    // Of the two pushed pages only the playlist is framed; the player page gets no bar.
    ASSERT_EQ(stack->findChildren<PushedPageBar*>().size(), 1) << "only the playlist page is framed";
    PushedPageBar* frame = frameOf(0);
    ASSERT_TRUE(frame->bar());
    EXPECT_EQ(frame->bar()->objectName(), QStringLiteral("playerBar"));
    EXPECT_EQ(root->shell()->findChildren<PushedPageBar*>().size(), 0) << "the shell never gets a bar";

    window->resize(800, 700);
    settle();
    // Narrowing the window swaps the frame's bar from the player bar to the now-playing bar, and a
    // page pushed afterwards gets the narrow bar too.
    EXPECT_EQ(frame->bar()->objectName(), QStringLiteral("nowPlayingBar"));
    stack->push(QStringLiteral("album"), new QWidget);
    settle(400);
    EXPECT_EQ(stack->findChildren<PushedPageBar*>().size(), 2);
    EXPECT_EQ(frameOf(1)->bar()->objectName(), QStringLiteral("nowPlayingBar"));

    // Going to a tab pops every pushed page, leaving depth 1.
    root->goToTab(4);
    settle(400);
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(root->currentTab(), 4);
}

TEST_F(NavigationTest, MiniModeHidesTheContentAndKeepsItsState)
{
    makeRoot();
    root->setCurrentTab(3);
    root->pageStack()->push(QStringLiteral("playlist"), new QWidget);
    settle(400);
    tavix::test::await(root->parts().desktop()->setMiniMode(true));
    settle();
    EXPECT_FALSE(root->windowContent()->isVisible());
    ASSERT_TRUE(root->miniPlayer());
    EXPECT_TRUE(root->miniPlayer()->isVisible());
    // While hidden, the content's animations are stopped, and they resume when it is shown again.
    EXPECT_TRUE(AnimationGate::isStopped(root->windowContent()));
    tavix::test::await(root->parts().desktop()->setMiniMode(false));
    settle();
    EXPECT_TRUE(root->windowContent()->isVisible());
    EXPECT_FALSE(AnimationGate::isStopped(root->windowContent()));
    // Leaving mini mode returns the same tab and the same pushed page.
    EXPECT_EQ(root->currentTab(), 3);
    EXPECT_EQ(root->pageStack()->depth(), 2);
}

// Every pushed page is asked for by its route: the navigator builds its page and pushes it under
// the route's name.
TEST_F(NavigationTest, EveryRoutePushesItsPageUnderItsName)
{
    makeRoot(1280, 800);
    struct Case {
        Route route;
        const char* page;
    };
    const QList<Case> cases{
        {Route::playlist(std::nullopt, QStringLiteral("Liked")), "PlaylistDetailScreen"},
        {Route::summary(), "ListeningSummaryScreen"},
        {Route::account(true), "AccountScreen"},
        {Route::admin(), "AdminScreen"},
        {Route::releaseNotes(), "ReleaseNotesScreen"},
        {Route::licences(), "LicencesScreen"},
        {Route::pickSongs({}), "PickSongsScreen"},
    };
    PageStack* stack = root->pageStack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.name().toStdString());
        Completion closed = root->routes().open(c.route);
        ASSERT_EQ(stack->depth(), 2);
        EXPECT_EQ(stack->topName(), c.route.name());
        QWidget* top = stack->top();
        const QList<QWidget*> inside = top->findChildren<QWidget*>();
        // The class is matched by name, either on the top page itself or on any widget inside it.
        EXPECT_TRUE(top->inherits(c.page)
            || std::any_of(inside.begin(), inside.end(), [&c](QWidget* w) { return w->inherits(c.page); }));
        stack->pop();
        // The route's completion must finish once its page is popped, before the next route is
        // opened.
        ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1 && closed.isDone(); }, 3000));
    }
}

// A page of the route table is found by its name alone, so no two rows share one, and a Home
// card that names a page names one the table builds.
TEST(RouteTableTest, EveryPageNameIsOneRowsAndEveryHomeCardsPageIsBuilt)
{
    QStringList names;
    for (const RouteCommand& row : TabRegistry::routes()) {
        // Only rows that build a page count; the others carry no page of their own.
        if (row.build)
            names << row.pageName;
    }
    // A set of the names is as large as the list only when no name repeats.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size())
        << names.join(QLatin1Char(' ')).toStdString();
    for (const HomeActionCard& card : homeActionCards()) {
        const Route route = card.page();
        // Only cards whose route targets a page are checked; each such page name must resolve in
        // the table.
        if (const auto* page = std::get_if<Route::Page>(&route.target)) {
            EXPECT_NE(TabRegistry::pageNamed(page->name), nullptr) << card.name.toStdString();
        }
    }
}

} // namespace
