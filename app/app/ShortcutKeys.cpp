#include "app/ShortcutKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

Shortcut ShortcutKeys::decide(int key, Qt::KeyboardModifiers modifiers, bool repeat, bool textFocused)
{
    const bool ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_K && ctrl && !repeat)
        return Shortcut::Palette;
    if (textFocused)
        return Shortcut::None;
    // The first matching row wins; a row checks only the modifiers it names.
    if (key == Qt::Key_Space && !ctrl && !shift && !repeat)
        return Shortcut::TogglePlay;
    if (key == Qt::Key_Right && ctrl && !repeat)
        return Shortcut::Next;
    if (key == Qt::Key_Left && ctrl && !repeat)
        return Shortcut::Previous;
    if (key == Qt::Key_Right && shift)
        return Shortcut::SeekForward;
    if (key == Qt::Key_Left && shift)
        return Shortcut::SeekBack;
    if (key == Qt::Key_Up && ctrl)
        return Shortcut::VolumeUp;
    if (key == Qt::Key_Down && ctrl)
        return Shortcut::VolumeDown;
    if (key == Qt::Key_S && ctrl && !repeat)
        return Shortcut::Shuffle;
    if (key == Qt::Key_R && ctrl && !repeat)
        return Shortcut::Repeat;
    if (key == Qt::Key_M && ctrl && !repeat)
        return Shortcut::MiniMode;
    return Shortcut::None;
}

Shortcut ShortcutKeys::decide(const QKeyEvent& event, bool textFocused)
{
    if (event.type() != QEvent::KeyPress)
        return Shortcut::None;
    return decide(event.key(), event.modifiers(), event.isAutoRepeat(), textFocused);
}

bool ShortcutKeys::isTextInput(const QWidget* focus)
{
    const QWidget* w = focus;
    // A popup may hand its focus to a part of itself; the walk ends all the same.
    for (int hops = 0; w && hops < 64; ++hops) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
            || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QFileDialog*>(w))
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return true;
        if (!w->isWindow()) {
            w = w->parentWidget();
            continue;
        }
        if (w->windowType() != Qt::Popup)
            break;
        // A popup answers for the control it opened from: a completer's list hands its focus
        // to its field, a combo box's list is a window child of the box.
        if (const QWidget* owner = w->focusProxy(); owner && !w->isAncestorOf(owner)) {
            w = owner;
            continue;
        }
        const QWidget* parent = w->parentWidget();
        if (qobject_cast<const QComboBox*>(parent))
            return true;
        w = parent;
    }
    return false;
}

bool ShortcutKeys::textInputHasKeys()
{
    // Qt hands the keys to the open popup before the focused widget; a modal file dialog (its
    // native window too) holds them while it is open.
    if (isTextInput(QApplication::activePopupWidget()))
        return true;
    if (qobject_cast<const QFileDialog*>(QApplication::activeModalWidget()))
        return true;
    // Where the platform delivers the keys: Qt's widget-level focus can be empty after the window
    // was shown anew (mini mode) while a field still gets every key.
    return isTextInput(qobject_cast<QWidget*>(QGuiApplication::focusObject()));
}
