/*
 * Tests the application's keyboard shortcuts against a full root window built by RootFixture. Keys
 * reach the app in one of three ways: sent straight to the focused widget (press), clicked into a
 * window that Qt routes to an open popup or the focused widget (typeInto with keyWindow), or
 * handed to the root's key handler itself (onKey). The player answers asynchronously, so its
 * volume, shuffle, repeat and playing state are awaited with spinUntil, and seeks are read from
 * the log of the fixture's fake. Most tests check both sides of the routing: playback shortcuts
 * fire from the window, while text fields, dialogs, combo lists and completion lists keep the keys
 * they use.
 */
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <QPushButton>

#include "RootFixture.h"
#include "services/store/PrefKeys.h"
#include "app/navigation/NavigationShell.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/shell/palette/CommandPalette.h"
#include "models/settings/PlayRepeat.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

class KeysTest : public RootFixture {
protected:
    // Every test starts with the root built and its window made Qt's active window, with pending
    // events settled before the first key.
    void SetUp() override
    {
        RootFixture::SetUp();
        makeRoot();
        QApplication::setActiveWindow(window);
        settle();
    }

    // One press as the platform delivers it: to the focused widget, through the filters.
    bool press(int key, Qt::KeyboardModifiers modifiers, bool repeat = false, const QString& text = QString())
    {
        // With no focused widget the press goes to the root, so a key is never sent to nothing.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : root;
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
        QApplication::sendEvent(target, &event);
        // Lets the work queued by the press run before the caller checks any state.
        settle(10);
        return event.isAccepted();
    }

    // Keys as the platform sends them: to a window, which hands them to the open popup or the
    // focused widget, through the application's filters.
    static void typeInto(QWindow* window, const QString& keys)
    {
        // Each character is converted with toLatin1 and sent as a press and a release, so only
        // Latin-1 text can be typed this way.
        for (const QChar c : keys)
            QTest::keyClick(window, c.toLatin1());
    }
    // The window the keys go to: an open popup's, else the one of the focused widget.
    static QWindow* keyWindow(QWidget* focused)
    {
        // An open popup takes the keys before the widget that opened it, so an open completion or
        // combo list is what gets them.
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->window()->windowHandle();
        return focused->window()->windowHandle();
    }

    // Plays one remote song and waits up to two seconds until the player reports playing, so a
    // later check that it still plays means a key did not pause it.
    void startPlaying()
    {
        // The first-run guide would take the focus back into itself.
        homeStore().set(PrefKeys::onboardingDone, true);
        const Song song = remote(QStringLiteral("a"));
        await(root->parts().player()->playSong(song, {song}));
        ASSERT_TRUE(spinUntil([&] { return root->parts().player()->playing(); }, 2000));
    }

    // The id doubles as the title, and the stream URL is the loopback host on port 9 followed by
    // the id.
    Song remote(const QString& id)
    {
        Song s;
        s.id = id;
        s.title = id;
        s.streamUrl = QStringLiteral("http://127.0.0.1:9/") + id;
        return s;
    }
};

TEST_F(KeysTest, ModifiedArrowsAndLettersDriveThePlayer)
{
    PlayerService* player = root->parts().player();
    // The test expects 0.98 to rise to exactly 1.0 rather than past it, and 1.0 to drop to 0.95;
    // both Ctrl and Meta drive the volume, and auto-repeated presses count.
    await(player->setVolume(0.98));
    press(Qt::Key_Up, Qt::ControlModifier, true);
    EXPECT_TRUE(spinUntil([&] { return player->volume() == 1.0; }, 2000)) << player->volume();
    press(Qt::Key_Down, Qt::MetaModifier, true);
    EXPECT_TRUE(spinUntil([&] { return std::abs(player->volume() - 0.95) < 1e-9; }, 2000)) << player->volume();

    const bool shuffle = player->shuffle();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return player->shuffle() != shuffle; }, 2000));
    // The same shortcut marked as auto-repeat must leave shuffle where the first press put it.
    press(Qt::Key_S, Qt::ControlModifier, true);
    settle();
    EXPECT_NE(player->shuffle(), shuffle) << "a held Ctrl+S toggles once";

    const PlayRepeat repeat = player->repeat();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return player->repeat() != repeat; }, 2000));

    press(Qt::Key_M, Qt::ControlModifier);
    // Checked without waiting: Ctrl+M has switched mini mode on by the time the press returns.
    EXPECT_TRUE(root->parts().desktop()->miniMode());
    // In mini mode the palette does not open, yet the press is taken.
    QKeyEvent ctrlK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    // Sent to the root's handler directly; it reports the key as handled even though the palette
    // stays shut.
    EXPECT_TRUE(root->onKey(&ctrlK));
    settle();
    EXPECT_FALSE(root->paletteOpen());
}

TEST_F(KeysTest, ShiftArrowsSeekTenSecondsAndNeverBelowZero)
{
    PlayerService* player = root->parts().player();
    const Song song = remote(QStringLiteral("a"));
    await(player->playSong(song, {song}));
    // Duration 200 s and position 4 s give room to seek both ways.
    fake->setDuration(std::chrono::seconds(200));
    fake->setPosition(std::chrono::seconds(4));
    // Waits until the player publishes 4 s, since the seeks are reckoned from the published
    // position.
    ASSERT_TRUE(spinUntil([&] { return player->publishedPosition() == std::chrono::seconds(4); }, 3000));
    // Cleared so the log holds only the two seeks from the keys below.
    fake->log.clear();
    press(Qt::Key_Left, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier, true);
    ASSERT_TRUE(spinUntil([&] { return fake->log.size() >= 2; }, 2000))
        << fake->log.join(QLatin1Char(',')).toStdString();
    // Shift+Left from 4 s would go to -6 s and is clamped to 0; Shift+Right then asks for 14000
    // ms, not 10000, because it is reckoned from the 4 s still published and not from the 0 just
    // requested.
    EXPECT_EQ(fake->log.value(0), QStringLiteral("seek 0"));
    EXPECT_EQ(fake->log.value(1), QStringLiteral("seek 14000"));
}

TEST_F(KeysTest, TextFieldKeepsItsKeysButCtrlKStillOpensThePalette)
{
    auto* edit = new QLineEdit(root->shell());
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == edit; }, 2000));
    PlayerService* player = root->parts().player();
    const bool shuffle = player->shuffle();
    // Typed text, including the space, must land in the field.
    QTest::keyClicks(edit, QStringLiteral("a b"));
    press(Qt::Key_S, Qt::ControlModifier);
    press(Qt::Key_M, Qt::ControlModifier);
    settle();
    // Ctrl+S and Ctrl+M pressed in the field change neither the text, the shuffle nor mini mode.
    EXPECT_EQ(edit->text(), QStringLiteral("a b"));
    EXPECT_EQ(player->shuffle(), shuffle);
    EXPECT_FALSE(root->parts().desktop()->miniMode());

    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return root->paletteOpen(); }, 2000));
    EXPECT_EQ(edit->text(), QStringLiteral("a b")) << "Ctrl+K never reaches the field";
    // A page pushed meanwhile is not what the second Ctrl+K closes.
    root->pageStack()->push(QStringLiteral("playlist"), new QWidget);
    settle(300);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(root->onKey(&again));
    ASSERT_TRUE(spinUntil([&] { return !root->paletteOpen(); }, 2000));
    EXPECT_EQ(root->pageStack()->depth(), 2);
}

// The window manager's focus and Qt's widget-level active window can part: after the window is
// shown anew (mini mode on and off) Qt may count no window active while the keys still go to
// the field with the focus. A space typed there is text, not play or pause.
TEST_F(KeysTest, TheFieldThatGetsTheKeysKeepsThemWhenNoWindowCountsActive)
{
    auto* edit = new QLineEdit(root->shell());
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == edit; }, 2000));
    // The platform focus goes to the edit; clearing Qt's active window afterwards empties
    // focusWidget while focusObject still names the edit.
    window->windowHandle()->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusObject() == edit; }, 2000));
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QGuiApplication::focusObject(), edit) << "the platform still delivers the keys to the field";

    PlayerService* player = root->parts().player();
    const Song song = remote(QStringLiteral("a"));
    await(player->playSong(song, {song}));
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }, 2000));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // Delivered to the edit the way the platform would, with no widget-level focus behind it.
    QApplication::sendEvent(edit, &space);
    settle(100);
    EXPECT_EQ(edit->text(), QStringLiteral(" "));
    EXPECT_TRUE(player->playing());
}

TEST_F(KeysTest, CtrlKOverADialogOpensThePaletteAboveItAndGivesTheFocusBack)
{
    // A dialog that cannot be dismissed, whose only child is the Skip button that takes the focus.
    auto* skip = new QPushButton(QStringLiteral("Skip"));
    Overlays::Options fixed;
    fixed.dismissible = false;
    Completion guide = Overlays::dialog(root, skip, fixed);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == skip; }, 2000));

    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return root->paletteOpen(); }, 2000));
    auto* palette = window->findChild<CommandPalette*>();
    ASSERT_NE(palette, nullptr);
    settle(200);
    // Above the dialog: the palette takes the clicks where it stands and keeps the keys.
    QWidget* hit = window->childAt(palette->mapTo(window, palette->rect().center()));
    EXPECT_TRUE(hit == palette || palette->isAncestorOf(hit)) << (hit ? hit->metaObject()->className() : "nothing");
    EXPECT_EQ(QApplication::focusWidget(), palette->field());
    press(Qt::Key_P, Qt::NoModifier, false, QStringLiteral("p"));
    EXPECT_EQ(palette->field()->text(), QStringLiteral("p"));

    press(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(spinUntil([&] { return !root->paletteOpen(); }, 2000));
    // Escape closes only the palette; the dialog's completion is still pending and its button gets
    // the focus back.
    EXPECT_FALSE(guide.isDone());
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == skip; }, 2000));
    Overlays::close(skip);
}

TEST_F(KeysTest, SpaceTogglesPlaybackAlsoWithAlt)
{
    PlayerService* player = root->parts().player();
    const Song song = remote(QStringLiteral("a"));
    await(player->playSong(song, {song}));
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }, 2000));
    // Space with Alt still counts as the play/pause key.
    press(Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(spinUntil([&] { return !player->playing(); }, 2000));
}

// The file dialog as the program opens it here (Qt's own): its name field completes from the
// folder, and while the completion list is open the keys go to that list first.
TEST_F(KeysTest, SpaceTypedIntoAFileDialogWithItsCompletionListOpenIsText)
{
    startPlaying();
    // An empty playlist file, so the folder has an entry whose name starts with "Road".
    QFile(homeFile(QStringLiteral("Road Trip.m3u8"))).open(QIODevice::WriteOnly);
    QFileDialog dialog(window, QStringLiteral("Import playlist"), homePath(), QStringLiteral("*.m3u8"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Only the widget-based dialog has a field with this object name; the assert stops the test if
    // it is missing.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr) << "the dialog is Qt's own";
    name->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == name; }, 2000));
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The completer has nothing to offer until the file model has listed the folder, which can
    // take a while.
    ASSERT_TRUE(spinUntil([&] { return model->rowCount(model->index(homePath())) > 0; }, 5000));

    typeInto(keyWindow(name), QStringLiteral("Road"));
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
        << "the completion list opens";
    // The popup is an item view, so it is the completion list and not some other popup.
    ASSERT_NE(qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget()), nullptr);
    // With the list open, the space goes to the list first and must still end up as text in the
    // name field while playback keeps going.
    typeInto(keyWindow(name), QStringLiteral(" X"));
    settle(100);
    EXPECT_EQ(name->text(), QStringLiteral("Road X"));
    EXPECT_TRUE(root->parts().player()->playing());

    // The dialog's other parts keep their keys too: the list of files takes the space itself.
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
    QAbstractItemView* files = nullptr;
    // The dialog holds both a list view and a tree view under these names; the visible one is
    // used, and if several match the last one wins.
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->isVisible()
            && (view->objectName() == QStringLiteral("listView") || view->objectName() == QStringLiteral("treeView")))
            files = view;
    }
    ASSERT_NE(files, nullptr);
    files->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == files; }, 2000));
    typeInto(keyWindow(files), QStringLiteral(" "));
    settle(100);
    EXPECT_TRUE(root->parts().player()->playing());
}

TEST_F(KeysTest, TheOpenListOfAComboBoxOrAFieldsCompleterKeepsTheKeys)
{
    startPlaying();
    auto* combo = new QComboBox(root->shell());
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    auto* field = new QLineEdit(root->shell());
    // Moved down so the field does not lie under the combo box.
    field->move(0, 60);
    field->setCompleter(new QCompleter(QStringList{QStringLiteral("road trip"), QStringLiteral("roads")}, field));
    combo->show();
    field->show();

    combo->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == combo; }, 2000));
    combo->showPopup();
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    const bool shuffle = root->parts().player()->shuffle();
    typeInto(keyWindow(combo), QStringLiteral(" "));
    // Ctrl+S while the combo's list is open must not toggle shuffle either.
    QTest::keyClick(keyWindow(combo), Qt::Key_S, Qt::ControlModifier);
    settle(100);
    EXPECT_TRUE(root->parts().player()->playing()) << "space in the open list of a combo box";
    EXPECT_EQ(root->parts().player()->shuffle(), shuffle);
    combo->hidePopup();
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000));

    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == field; }, 2000));
    // "road" matches both completer entries, so the completion list opens.
    typeInto(keyWindow(field), QStringLiteral("road"));
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
        << field->text().toStdString();
    typeInto(keyWindow(field), QStringLiteral(" t"));
    settle(100);
    EXPECT_EQ(field->text(), QStringLiteral("road t"));
    EXPECT_TRUE(root->parts().player()->playing()) << "space in a field with its completion list open";
}

} // namespace
