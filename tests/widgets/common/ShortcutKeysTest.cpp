/*
 * Tests ShortcutKeys, which maps a key press to a Shortcut from its key, its modifiers, the
 * auto-repeat flag and whether a text input has focus. The table test pins the rules case by case.
 * A second test checks the list shown in settings line by line, and a third replays every row of
 * windowKeys() through decide. The last test checks which widgets count as text input.
 */
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "widgets/common/ShortcutKeys.h"

namespace {

// Short names for the modifiers keep the case table to one row per line.
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto meta = Qt::MetaModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto none = Qt::NoModifier;

TEST(ShortcutKeysTest, DecidesByKeyModifiersAndRepeat)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        bool textFocused;
        Shortcut expected;
    };
    // Rows read: name, key, modifiers, held, text focused, expected. Held keys mostly yield None,
    // but seek and volume repeat; held ctrl+shift+right picks SeekForward where a single press
    // picks Next. With text focused, only ctrl+k still reaches the window.
    const QList<Case> cases{
        {"ctrl+k", Qt::Key_K, ctrl, false, false, Shortcut::Palette},
        {"meta+k", Qt::Key_K, meta, false, false, Shortcut::Palette},
        {"ctrl+k in a text field", Qt::Key_K, ctrl, false, true, Shortcut::Palette},
        {"held ctrl+k", Qt::Key_K, ctrl, true, false, Shortcut::None},
        {"space", Qt::Key_Space, none, false, false, Shortcut::TogglePlay},
        {"alt+space", Qt::Key_Space, alt, false, false, Shortcut::TogglePlay},
        {"held space", Qt::Key_Space, none, true, false, Shortcut::None},
        {"shift+space", Qt::Key_Space, shift, false, false, Shortcut::None},
        {"space in a text field", Qt::Key_Space, none, false, true, Shortcut::None},
        {"ctrl+right", Qt::Key_Right, ctrl, false, false, Shortcut::Next},
        {"held ctrl+right", Qt::Key_Right, ctrl, true, false, Shortcut::None},
        {"meta+left", Qt::Key_Left, meta, false, false, Shortcut::Previous},
        {"ctrl+shift+right", Qt::Key_Right, ctrl | shift, false, false, Shortcut::Next},
        {"held ctrl+shift+right", Qt::Key_Right, ctrl | shift, true, false, Shortcut::SeekForward},
        {"held shift+right", Qt::Key_Right, shift, true, false, Shortcut::SeekForward},
        {"shift+left", Qt::Key_Left, shift, false, false, Shortcut::SeekBack},
        {"shift+left in a text field", Qt::Key_Left, shift, false, true, Shortcut::None},
        {"held ctrl+up", Qt::Key_Up, ctrl, true, false, Shortcut::VolumeUp},
        {"ctrl+down", Qt::Key_Down, ctrl, false, false, Shortcut::VolumeDown},
        {"ctrl+s", Qt::Key_S, ctrl, false, false, Shortcut::Shuffle},
        {"ctrl+s in a text field", Qt::Key_S, ctrl, false, true, Shortcut::None},
        {"held ctrl+r", Qt::Key_R, ctrl, true, false, Shortcut::None},
        {"ctrl+r", Qt::Key_R, ctrl, false, false, Shortcut::Repeat},
        {"ctrl+m", Qt::Key_M, ctrl, false, false, Shortcut::MiniMode},
        {"ctrl+m in a text field", Qt::Key_M, ctrl, false, true, Shortcut::None},
        {"plain right", Qt::Key_Right, none, false, false, Shortcut::None},
        {"plain s", Qt::Key_S, none, false, false, Shortcut::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortcutKeys::decide(c.key, c.modifiers, c.repeat, c.textFocused), c.expected);
    }
    // A key release decides nothing, even for a key that would open the palette.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, ctrl);
    EXPECT_EQ(ShortcutKeys::decide(release, false), Shortcut::None);
}

TEST(ShortcutKeysTest, SettingsListShowsEveryKeyOfTheTablesWithPairsOnOneLine)
{
    // Twelve lines in display order; the keys of a pair, such as seek or volume, share one line
    // with a slash.
    const QList<std::pair<QString, TextKey>> expected{
        {QStringLiteral("Ctrl + K"), Texts::cmd_open},
        {QStringLiteral("Space"), Texts::media_play},
        {QStringLiteral("Ctrl + →"), Texts::next},
        {QStringLiteral("Ctrl + ←"), Texts::previous},
        {QStringLiteral("Shift + → / ←"), Texts::shortcut_seek},
        {QStringLiteral("Ctrl + ↑ / ↓"), Texts::volume},
        {QStringLiteral("Ctrl + S"), Texts::shuffle_on},
        {QStringLiteral("Ctrl + R"), Texts::shortcut_repeat},
        {QStringLiteral("Ctrl + M"), Texts::mini_player},
        {QStringLiteral("Ctrl + Alt + Space"), Texts::media_play},
        {QStringLiteral("Ctrl + Alt + → / ←"), Texts::shortcut_tracks},
        {QStringLiteral("Ctrl + Alt + ↑ / ↓"), Texts::volume},
    };
    const QList<ShownShortcut> shown = ShortcutKeys::shown();
    // The counts are compared first, so the indexed loop below cannot run past either list.
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].keys, expected[i].first);
        EXPECT_TRUE(shown[i].action == expected[i].second);
    }
}

// Every row of the window's table is the shortcut its own key press decides.
TEST(ShortcutKeysTest, EveryWindowKeyDecidesItsOwnShortcut)
{
    for (const ShortcutKey& k : ShortcutKeys::windowKeys()) {
        // Maps the table's modifier enum to Qt's: ctrl and shift map directly, anything else to no
        // modifier.
        const Qt::KeyboardModifiers mods = k.modifiers == ShortcutModifiers::ctrl ? Qt::KeyboardModifiers(ctrl)
            : k.modifiers == ShortcutModifiers::shift                             ? Qt::KeyboardModifiers(shift)
                                                                                  : Qt::KeyboardModifiers(none);
        SCOPED_TRACE(k.key);
        EXPECT_EQ(ShortcutKeys::decide(k.key, mods, false, false), k.shortcut);
        // A held key repeats the shortcut only where the row says it repeats; otherwise it yields
        // None.
        EXPECT_EQ(ShortcutKeys::decide(k.key, mods, true, false), k.repeats ? k.shortcut : Shortcut::None);
    }
}

TEST(ShortcutKeysTest, TextInputIsTheFocusedWidgetOrAnAncestor)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The widgets are added to the layout, so they belong to the window and are freed with it.
    auto* line = new QLineEdit;
    auto* spin = new QSpinBox;
    auto* fixedCombo = new QComboBox;
    auto* editableCombo = new QComboBox;
    editableCombo->setEditable(true);
    auto* button = new QPushButton;
    for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(spin), static_cast<QWidget*>(fixedCombo),
             static_cast<QWidget*>(editableCombo), static_cast<QWidget*>(button)})
        layout->addWidget(w);
    // Line edits and spin boxes take text; a combo box does only when editable, and its inner line
    // edit counts too.
    EXPECT_TRUE(ShortcutKeys::isTextInput(line));
    EXPECT_TRUE(ShortcutKeys::isTextInput(spin));
    EXPECT_FALSE(ShortcutKeys::isTextInput(fixedCombo));
    EXPECT_TRUE(ShortcutKeys::isTextInput(editableCombo));
    EXPECT_TRUE(ShortcutKeys::isTextInput(editableCombo->lineEdit()));
    EXPECT_FALSE(ShortcutKeys::isTextInput(button));
    // A null widget is not text input.
    EXPECT_FALSE(ShortcutKeys::isTextInput(nullptr));
}

} // namespace
