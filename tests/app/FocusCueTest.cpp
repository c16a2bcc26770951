#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "RootFixture.h"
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
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(spinUntil([this] { return root->shell()->pagesBuilt(); }, 5000));
        Song song;
        song.id = QStringLiteral("remote");
        song.title = QStringLiteral("Remote");
        song.streamUrl = QStringLiteral("http://127.0.0.1:9/remote");
        await(root->player()->playSong(song, {song}));
        settle(500);
    }

    // One press of Tab as the keyboard sends it, to the window.
    void tab()
    {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        settle(40);
    }

    // The widget drawn with the window's keyboard mark and without it.
    bool cueDrawn(QWidget* widget)
    {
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
        start->setFocus(Qt::OtherFocusReason);
        settle(40);
        QStringList bare;
        for (int i = 0; i < presses; ++i) {
            tab();
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                continue;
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
    for (int i = 0; i < 80 && QApplication::focusWidget() != nav; ++i)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), nav) << "Tab reaches the navigation";
    ASSERT_EQ(root->currentTab(), 0);
    const QImage onFirst = nav->grab().toImage();
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    settle(40);
    EXPECT_NE(nav->grab().toImage(), onFirst) << "the cue moves to the next item";
    EXPECT_EQ(root->currentTab(), 0) << "an arrow only moves the cue";
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([this] { return root->currentTab() == root->navOrder().value(1); }, 2000));
}

} // namespace
