#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <span>

#include "services/locale/Texts.h"

class QKeyEvent;
class QWidget;

// The application-wide shortcuts, decided from one key press. Ctrl means Control or Meta.
enum class Shortcut {
    None,
    Palette,
    TogglePlay,
    Next,
    Previous,
    SeekForward,
    SeekBack,
    VolumeUp,
    VolumeDown,
    Shuffle,
    Repeat,
    MiniMode,
};

// The modifiers a key of the table needs. Ctrl and Shift rows check only the modifier they
// name; a plain row takes neither Ctrl nor Shift. Alt is never checked in the window.
enum class ShortcutModifiers { plain, ctrl, shift, ctrlAlt };

// One key of the table: what it needs, whether a held key repeats it, and the text that names
// its action in the settings list.
struct ShortcutKey {
    int key;
    ShortcutModifiers modifiers;
    bool repeats;
    Shortcut shortcut;
    TextKey action;
};

// A line of the settings list: the keys as the user presses them and what they do.
struct ShownShortcut {
    QString keys;
    TextKey action;
};

class ShortcutKeys {
public:
    static constexpr double volumeStep = 0.05;
    static constexpr int seekStepMs = 10000;

    // The window's keys; the first row that matches a press wins.
    static std::span<const ShortcutKey> windowKeys();
    // The global hotkeys the host registers and decides itself (all Ctrl+Alt); named here for the
    // settings list only.
    static std::span<const ShortcutKey> globalKeys();
    // The window's keys, then the global ones, for the settings list: neighbouring rows with the
    // same modifiers and action share a line ("Ctrl + ↑ / ↓").
    static QList<ShownShortcut> shown();

    // The shortcut a press stands for. While a text field has the focus only the palette key
    // is taken; every other key is left to the field.
    static Shortcut decide(int key, Qt::KeyboardModifiers modifiers, bool repeat, bool textFocused);
    // Key presses only; releases are never shortcuts.
    static Shortcut decide(const QKeyEvent& event, bool textFocused);
    // True when `focus` is a line or text edit, a spin box or an editable combo box, or lies
    // inside one, or inside a file dialog, or is a popup that belongs to one of these or to a
    // combo box (a completer's list, a combo box's list).
    static bool isTextInput(const QWidget* focus);
    // Whether the keys now go to a text input: the focused one, the popup open above the
    // window, or a file dialog (also a native one) that holds the application modal.
    static bool textInputHasKeys();
};
