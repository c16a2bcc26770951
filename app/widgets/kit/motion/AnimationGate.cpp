/*
 * Stores a per-widget "stopped" flag as a dynamic property; allows() combines the widget's
 * visibility with that flag on the widget and on every ancestor. Each watch is a GateWatch child
 * of its widget, so setStopped finds every watch at or below the subtree with findChildren and
 * calls them all.
 */
#include "widgets/kit/motion/AnimationGate.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

const char* const stoppedProperty = "tavixAnimationsStopped";

// Forwards show and hide events of one widget, and the gate's changes, to one callback.
class GateWatch : public QObject {
public:
    // Parented to the widget, so it is deleted along with it.
    GateWatch(QWidget* widget, std::function<void()> onChange) : QObject(widget), m_onChange(std::move(onChange))
    {
        widget->installEventFilter(this);
    }

    void notify() { m_onChange(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Never consumes the event; it only observes.
        if (watched == parent() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            m_onChange();
        return false;
    }

private:
    std::function<void()> m_onChange;
};

} // namespace

bool AnimationGate::allows(const QWidget* widget)
{
    // isVisible is already false when any ancestor is hidden.
    if (!widget || !widget->isVisible())
        return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (isStopped(w))
            return false;
    }
    return true;
}

void AnimationGate::setStopped(QWidget* subtree, bool stopped)
{
    // Setting the state it already has changes nothing and notifies no one.
    if (!subtree || isStopped(subtree) == stopped)
        return;
    subtree->setProperty(stoppedProperty, stopped);
    // Only the watches inside the subtree can see a different answer.
    const QList<QObject*> below = subtree->findChildren<QObject*>();
    // Gathered into guarded pointers first: a callback may delete other watches before their turn,
    // and deleted ones are skipped.
    QList<QPointer<QObject>> watches;
    for (QObject* object : below) {
        if (dynamic_cast<GateWatch*>(object))
            watches.append(object);
    }
    for (const QPointer<QObject>& watch : watches) {
        if (watch)
            static_cast<GateWatch*>(watch.data())->notify();
    }
}

bool AnimationGate::isStopped(const QWidget* subtree)
{
    return subtree && subtree->property(stoppedProperty).toBool();
}

void AnimationGate::watch(QWidget* widget, std::function<void()> onChange)
{
    // A null widget or an empty callback installs nothing.
    if (widget && onChange)
        new GateWatch(widget, std::move(onChange));
}
