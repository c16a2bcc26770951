#pragma once

#include <functional>

class QWidget;

// Says whether animations may run in a part of the window: the widget is shown and no
// subtree above it has been stopped (mini mode, a window hidden to the tray). Views with a
// running animation or a frame timer ask allows() and re-ask on every change:
//
//     AnimationGate::watch(this, [this] { restartTimer(); });
//     if (AnimationGate::allows(this)) ...
class AnimationGate {
public:
    // Shown (isVisible) and not inside a stopped subtree.
    static bool allows(const QWidget* widget);
    // Stops or resumes animations in `subtree` and everything below it; tells the watches there.
    static void setStopped(QWidget* subtree, bool stopped);
    static bool isStopped(const QWidget* subtree);

    // Calls `onChange` whenever allows(widget) may have changed: the widget is shown or
    // hidden, or a subtree is stopped or resumed. The watch goes with the widget.
    static void watch(QWidget* widget, std::function<void()> onChange);

    AnimationGate() = delete;
};
