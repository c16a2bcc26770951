#pragma once

#include <QPixmap>
#include <functional>

class QWidget;

// How a page stack moves from one page to the next. A transition animates snapshots of the
// two laid-out pages over the stack (never an effect on the live widgets) and calls `done`
// exactly once when it ends; the stack shows the real page underneath from the start.
class PageTransition {
public:
    enum class Direction { forward, back };

    virtual ~PageTransition() = default;
    virtual void run(
        QWidget* stack, const QPixmap& from, const QPixmap& to, Direction direction, std::function<void()> done) = 0;
};

// The default: the new page slides in a little from the reading side and fades in over the
// old one; going back reverses it.
class SlideFadeTransition : public PageTransition {
public:
    void run(QWidget* stack, const QPixmap& from, const QPixmap& to, Direction direction,
        std::function<void()> done) override;
};
