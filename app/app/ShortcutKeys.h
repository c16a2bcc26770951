#pragma once

#include <Qt>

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

class ShortcutKeys {
public:
    static constexpr double volumeStep = 0.05;
    static constexpr int seekStepMs = 10000;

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
