/*
 * Drives the real window by keyboard. Tab walks must give every non-text stop a visible focus cue,
 * and the side navigation moves its cue with the arrows and opens tabs with Enter. Home cards and
 * dialog buttons take Enter while Space keeps playing or pausing, and every way of choosing Search
 * gives its field the focus. SetUp marks onboarding done, records three local songs in a music
 * folder, builds and activates the root, waits for the pages, then starts a remote song. cueDrawn
 * compares two grabs of a widget, taken with and without the window's keyboard-focus flag.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "RootFixture.h"
#include "screens/common/Route.h"
#include "screens/home/HomeCards.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageStack.h"
#include "app/navigation/NavigationShell.h"
#include "widgets/common/ShortcutKeys.h"
#include "services/store/PrefKeys.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/shell/SideNav.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

// Tab through the real window as a keyboard user does: every stop must show the kit's cue.
class FocusCueTest : public RootFixture {
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        // The first-run guide would keep the focus inside itself.
        homeStore().set(PrefKeys::onboardingDone, true);
        // Three small files, Song 1 to Song 3, are written and recorded as local songs; their
        // artists cycle as Artist 1, Artist 2, Artist 0 from i % 3.
        const QString music = homeFile(QStringLiteral("Music"));
        QDir().mkpath(music);
        SettingsService settings = homeSettings();
        settings.setMusicDirectory(music);
        for (int i = 1; i <= 3; ++i) {
            const QString path = QDir(music).filePath(QStringLiteral("Song %1.mp3").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("audio");
            settings.records().addLocalSong(
                LocalSong{QStringLiteral("local_%1").arg(i), QStringLiteral("Song %1").arg(i),
                    QStringLiteral("Artist %1").arg(i % 3), QStringLiteral("Album"), path});
        }
        makeRoot();
        // The window is made active so that key events sent to its handle reach the focus widget.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(spinUntil([this] { return root->shell()->pagesBuilt(); }, 5000));
        Song song;
        song.id = QStringLiteral("remote");
        song.title = QStringLiteral("Remote");
        song.streamUrl = QStringLiteral("http://127.0.0.1:9/remote");
        // A remote song starts playing; the Space checks later compare playing() before and after
        // a key.
        await(root->parts().player()->playSong(song, {song}));
        settle(500);
    }

    // One press of Tab as the keyboard sends it, to the window.
    void tab()
    {
        // Sending to the window handle goes through the window's own key handling; the 40 ms
        // settle lets focus move and repaint.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        settle(40);
    }

    // The widget drawn with the window's keyboard mark and without it.
    bool cueDrawn(QWidget* widget)
    {
        // grab paints the widget now. Clearing WA_KeyboardFocusChange between the grabs removes
        // the keyboard mark, and restoring it keeps the mark for later stops. Equal images mean no
        // cue is drawn.
        const QImage with = widget->grab().toImage();
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage without = widget->grab().toImage();
        window->setAttribute(Qt::WA_KeyboardFocusChange, true);
        return with != without;
    }

    static QString describe(const QWidget* widget)
    {
        return QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    }

    // Tabs `presses` times from `start`; answers the stops that show no cue and fills `stops`.
    QStringList tabFrom(QWidget* start, int presses, QList<QPointer<QWidget>>& stops)
    {
        // The walk begins with focus on start, so the first Tab moves away from it.
        start->setFocus(Qt::OtherFocusReason);
        settle(40);
        QStringList bare;
        for (int i = 0; i < presses; ++i) {
            tab();
            QWidget* focus = QApplication::focusWidget();
            // A press that leaves no focus widget is skipped, neither stored nor counted as bare.
            if (!focus)
                continue;
            // Stops are held as QPointer, so widgets deleted during the walk read as null in
            // anyInside.
            stops.append(focus);
            // A field shows its caret instead.
            if (ShortcutKeys::isTextInput(focus))
                continue;
            if (!cueDrawn(focus))
                bare.append(describe(focus));
        }
        return bare;
    }

    static bool anyInside(const QList<QPointer<QWidget>>& stops, const QWidget* area)
    {
        for (const QPointer<QWidget>& stop : stops) {
            // An area counts as reached when a stop is the area itself or any descendant of it.
            if (stop && area && (stop == area || area->isAncestorOf(stop)))
                return true;
        }
        return false;
    }
};

TEST_F(FocusCueTest, EveryStopOfTabThroughHomeTheNavigationAndThePlayerBarShowsTheCue)
{
    NavigationShell* shell = root->shell();
    QWidget* home = shell->page(0);
    QList<QPointer<QWidget>> stops;
    // One 60-press walk from Home must reach the page, the player bar and the navigation.
    const QStringList bare = tabFrom(home, 60, stops);
    EXPECT_TRUE(bare.isEmpty()) << bare.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(anyInside(stops, home)) << "Tab reaches the cards and rows of Home";
    EXPECT_TRUE(anyInside(stops, shell->playerBar())) << "and the player bar";
    EXPECT_TRUE(anyInside(stops, shell->sideNav())) << "and the navigation";
}

TEST_F(FocusCueTest, EveryStopOfTabThroughASettingsSectionShowsTheCue)
{
    root->setCurrentTab(4);
    root->settingsSection()->set(QStringLiteral("playback"));
    QWidget* settings = root->shell()->page(4);
    ASSERT_TRUE(spinUntil([settings] { return settings->isVisible(); }, 5000));
    QWidget* pane = settings->findChild<QWidget*>(QStringLiteral("settingsPane_playback"));
    ASSERT_NE(pane, nullptr);
    // Both the page and the playback pane must be visible before tabbing; the test then settles
    // 300 ms more.
    ASSERT_TRUE(spinUntil([pane] { return pane->isVisible(); }, 5000));
    settle(300);
    QList<QPointer<QWidget>> stops;
    const QStringList bare = tabFrom(pane, 20, stops);
    EXPECT_TRUE(bare.isEmpty()) << bare.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(anyInside(stops, pane)) << "Tab reaches the section's controls";
}

TEST_F(FocusCueTest, TheKeyboardWalksTheNavigationWithTheArrowsAndOpensATabWithEnter)
{
    QWidget* nav = root->shell()->sideNav();
    QWidget* home = root->shell()->page(0);
    home->setFocus(Qt::OtherFocusReason);
    settle(40);
    // Tabs at most 80 times until the navigation itself holds focus.
    for (int i = 0; i < 80 && QApplication::focusWidget() != nav; ++i)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), nav) << "Tab reaches the navigation";
    ASSERT_EQ(root->currentTab(), 0);
    // The navigation is grabbed before and after Down; a changed image is the only sign the cue
    // moved, while currentTab must stay 0.
    const QImage onFirst = nav->grab().toImage();
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    settle(40);
    EXPECT_NE(nav->grab().toImage(), onFirst) << "the cue moves to the next item";
    EXPECT_EQ(root->currentTab(), 0) << "an arrow only moves the cue";
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    // Return after one Down opens the tab at position 1 of navOrder, whatever its index.
    EXPECT_TRUE(spinUntil([this] { return root->currentTab() == root->navOrder().value(1); }, 2000));
}

// Keyboard only: Tab to a Home card, Space still plays or pauses, Enter opens the card and
// Escape comes back.
TEST_F(FocusCueTest, EnterOpensTheFocusedHomeCardWhileSpaceStillPlaysOrPauses)
{
    QWidget* home = root->shell()->page(0);
    home->setFocus(Qt::OtherFocusReason);
    settle(40);
    // Tabs at most 60 times until a HomeCard holds focus.
    for (int i = 0; i < 60 && !qobject_cast<HomeCard*>(QApplication::focusWidget()); ++i)
        tab();
    auto* card = qobject_cast<HomeCard*>(QApplication::focusWidget());
    ASSERT_NE(card, nullptr) << "Tab reaches a Home card";
    PageStack* stack = root->pageStack();
    ASSERT_EQ(stack->depth(), 1);

    const bool playing = root->parts().player()->playing();
    // Space goes to the window while the card has focus; playing must flip and the stack depth
    // must stay 1.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return root->parts().player()->playing() != playing; }, 2000))
        << "Space plays or pauses";
    EXPECT_EQ(stack->depth(), 1) << "and opens nothing";

    // Key_Enter with KeypadModifier is the keypad's Enter, as opposed to Return, which is tried
    // after Escape.
    QTest::keyClick(window->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 2; }, 3000)) << "the keypad's Enter opens the card";
    EXPECT_EQ(stack->topName(), Route::playlist(std::nullopt, QString()).name());
    settle(400);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1; }, 3000)) << "Escape goes back";
    // Escape must return focus to the same card, so the Return below acts on it.
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == card; }, 3000)) << "to the card";
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return stack->depth() == 2; }, 3000)) << "Return opens it too";
}

// The delete dialog's buttons: Space stays the play key, Enter confirms the focused button.
TEST_F(FocusCueTest, EnterConfirmsTheFocusedDialogButtonWhileSpaceStillPlaysOrPauses)
{
    std::optional<bool> answer;
    // The coroutine sets answer when the dialog closes; task holds it while it runs.
    auto ask = [&]() -> QCoro::Task<> {
        auto asking =
            confirmDestructive(root, QStringLiteral("Delete?"), QStringLiteral("Gone."), QStringLiteral("Delete"));
        answer = co_await std::move(asking);
    };
    auto task = ask();
    QWidget* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = Overlays::topContent(root)) != nullptr; }, 2000));
    settle(300);
    // Tabs at most six times until a push button labelled Delete holds focus.
    for (int i = 0; i < 6
         && !(qobject_cast<QPushButton*>(QApplication::focusWidget())
             && static_cast<QPushButton*>(QApplication::focusWidget())->text() == QStringLiteral("Delete"));
         ++i)
        tab();
    auto* confirm = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_TRUE(confirm && confirm->text() == QStringLiteral("Delete")) << "Tab reaches the dialog's button";

    const bool playing = root->parts().player()->playing();
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return root->parts().player()->playing() != playing; }, 2000))
        << "Space plays or pauses";
    settle(100);
    // 100 ms after Space there must still be no answer, so Space did not press the button.
    EXPECT_FALSE(answer.has_value()) << "and confirms nothing";

    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 2000)) << "Enter presses the button";
    // Return presses Delete, which must answer true.
    EXPECT_TRUE(*answer);
}

// Choosing Search puts the keys into its field: a typed Space starts a query instead of pausing.
TEST_F(FocusCueTest, ChoosingTheSearchTabGivesItsFieldTheFocus)
{
    auto* field = root->shell()->page(1)->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_NE(field, nullptr);
    // Each way is tried from Home, with focus on the Home page and an empty field.
    struct Way {
        const char* name;
        std::function<void()> choose;
    };
    const Way ways[] = {
        {"the navigation's Enter",
            [&] {
                QWidget* nav = root->shell()->sideNav();
                nav->setFocus(Qt::TabFocusReason);
                settle(40);
                // The number of Down presses is the distance between tab 0 and tab 1 in navOrder,
                // e.g. 2 when they sit at positions 0 and 2.
                const int steps = int(root->navOrder().indexOf(1) - root->navOrder().indexOf(0));
                for (int i = 0; i < steps; ++i)
                    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
                QTest::keyClick(window->windowHandle(), Qt::Key_Return);
            }},
        {"a click on the navigation",
            [&] {
                SideNav* nav = root->shell()->sideNav();
                // Clicks the centre of the navigation item at tab 1's position in navOrder.
                QTest::mouseClick(nav, Qt::LeftButton, {}, nav->itemRect(int(root->navOrder().indexOf(1))).center());
            }},
        {"the palette's tab entry", [&] { root->setCurrentTab(1); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        root->setCurrentTab(0);
        ASSERT_TRUE(spinUntil([&] { return root->shell()->page(0)->isVisible(); }, 5000));
        root->shell()->page(0)->setFocus(Qt::OtherFocusReason);
        field->clear();
        settle(40);
        way.choose();
        ASSERT_TRUE(spinUntil([&] { return root->currentTab() == 1; }, 2000));
        EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == field; }, 3000));
    }
    // Typing happens after all three ways, while the field still holds the focus the last way gave
    // it.
    const bool playing = root->parts().player()->playing();
    QTest::keyClicks(field, QStringLiteral("a b"));
    EXPECT_EQ(field->text(), QStringLiteral("a b"));
    settle(100);
    EXPECT_EQ(root->parts().player()->playing(), playing);
}

} // namespace
