#pragma once

#include <QWidget>

// A piece of the window's frame laid over its parent (the resize zones, the corner grip): it
// places itself again whenever the parent changes size, and, when it stays on top, whenever the
// parent gains a child that would cover it.
class WindowFollower : public QWidget {
    Q_OBJECT
public:
    enum class Stacking { asAdded, onTop };

protected:
    WindowFollower(QWidget* parent, Stacking stacking);

    // Sets this widget's place over the parent (and raises it when it stays on top).
    virtual void place() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Stacking m_stacking;
};
