#pragma once

#include <QObject>

class QKeyEvent;
class QWheelEvent;
class QWidget;

// Keys and the wheel as users expect them, for every control of the application at once:
// - Enter and the keypad's Enter activate the focused button, card, chip or switch, and open a
//   focused drop-down (Space stays the window's play key);
// - a drop-down, slider or spin box inside a scrolled page takes the wheel only while it has
//   the keyboard focus: otherwise the wheel goes on to the page, which scrolls, and the value
//   stays. The wheel never gives these controls the focus.
// One instance, made before the first widget, watches the whole application while it lives.
class ControlInput : public QObject {
    Q_OBJECT
public:
    explicit ControlInput(QObject* parent = nullptr);
    ~ControlInput() override;

    // Whether the wheel over `control` is left to the page it scrolls in.
    static bool passesWheelOn(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool activate(QWidget* focused, const QKeyEvent& key);
};
