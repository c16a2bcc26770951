#include "widgets/common/ShortcutKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

using Mods = ShortcutModifiers;

const ShortcutKey windowTable[] = {
    {Qt::Key_K, Mods::ctrl, false, Shortcut::Palette, Texts::cmd_open},
    {Qt::Key_Space, Mods::plain, false, Shortcut::TogglePlay, Texts::media_play},
    {Qt::Key_Right, Mods::ctrl, false, Shortcut::Next, Texts::next},
    {Qt::Key_Left, Mods::ctrl, false, Shortcut::Previous, Texts::previous},
    {Qt::Key_Right, Mods::shift, true, Shortcut::SeekForward, Texts::shortcut_seek},
    {Qt::Key_Left, Mods::shift, true, Shortcut::SeekBack, Texts::shortcut_seek},
    {Qt::Key_Up, Mods::ctrl, true, Shortcut::VolumeUp, Texts::volume},
    {Qt::Key_Down, Mods::ctrl, true, Shortcut::VolumeDown, Texts::volume},
    {Qt::Key_S, Mods::ctrl, false, Shortcut::Shuffle, Texts::shuffle_on},
    {Qt::Key_R, Mods::ctrl, false, Shortcut::Repeat, Texts::shortcut_repeat},
    {Qt::Key_M, Mods::ctrl, false, Shortcut::MiniMode, Texts::mini_player},
};

const ShortcutKey globalTable[] = {
    {Qt::Key_Space, Mods::ctrlAlt, false, Shortcut::None, Texts::media_play},
    {Qt::Key_Right, Mods::ctrlAlt, false, Shortcut::None, Texts::shortcut_tracks},
    {Qt::Key_Left, Mods::ctrlAlt, false, Shortcut::None, Texts::shortcut_tracks},
    {Qt::Key_Up, Mods::ctrlAlt, true, Shortcut::None, Texts::volume},
    {Qt::Key_Down, Mods::ctrlAlt, true, Shortcut::None, Texts::volume},
};

bool modifiersMatch(Mods needed, bool ctrl, bool shift)
{
    switch (needed) {
    case Mods::plain: return !ctrl && !shift;
    case Mods::ctrl: return ctrl;
    case Mods::shift: return shift;
    case Mods::ctrlAlt: break;
    }
    return false;
}

QString modifiersText(Mods modifiers)
{
    switch (modifiers) {
    case Mods::plain: break;
    case Mods::ctrl: return QStringLiteral("Ctrl + ");
    case Mods::shift: return QStringLiteral("Shift + ");
    case Mods::ctrlAlt: return QStringLiteral("Ctrl + Alt + ");
    }
    return {};
}

QString keyText(int key)
{
    switch (key) {
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    default:
        // Letter keys carry their capital's code.
        return QString(QChar(key));
    }
}

void appendShown(QList<ShownShortcut>& lines, std::span<const ShortcutKey> keys)
{
    const ShortcutKey* previous = nullptr;
    for (const ShortcutKey& k : keys) {
        if (previous && previous->modifiers == k.modifiers && previous->action == k.action)
            lines.last().keys += QStringLiteral(" / ") + keyText(k.key);
        else
            lines.append({modifiersText(k.modifiers) + keyText(k.key), k.action});
        previous = &k;
    }
}

} // namespace

std::span<const ShortcutKey> ShortcutKeys::windowKeys()
{
    return windowTable;
}

std::span<const ShortcutKey> ShortcutKeys::globalKeys()
{
    return globalTable;
}

QList<ShownShortcut> ShortcutKeys::shown()
{
    QList<ShownShortcut> lines;
    appendShown(lines, windowKeys());
    appendShown(lines, globalKeys());
    return lines;
}

Shortcut ShortcutKeys::decide(int key, Qt::KeyboardModifiers modifiers, bool repeat, bool textFocused)
{
    const bool ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    for (const ShortcutKey& k : windowTable) {
        if (k.key != key || !modifiersMatch(k.modifiers, ctrl, shift) || (repeat && !k.repeats))
            continue;
        // While a text field has the keys only the palette's is taken.
        if (textFocused && k.shortcut != Shortcut::Palette)
            return Shortcut::None;
        return k.shortcut;
    }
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
