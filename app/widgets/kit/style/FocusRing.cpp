/*
 * Keeps one ring view laid over whichever widget has keyboard-shown focus. Each application focus
 * change schedules follow() for the next event-loop turn; follow() picks the target, moves this
 * object's event filter onto it, and reparents the single FocusRingView under it. place() sizes
 * the view to the target and raises it; the filter calls place() again on resize, child or
 * direction changes and calls follow() again on focus out or hide. Both pointers are QPointers, so
 * a deleted target or view reads as null.
 */
#include "widgets/kit/style/FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/FocusRingView.h"

// The timer uses this object as its context, so a pending follow() is dropped if the ring is
// destroyed first.
FocusRing::FocusRing(QObject* parent) : QObject(parent)
{
    // After the focus change is complete: the window's keyboard mark is set by then.
    connect(qApp, &QApplication::focusChanged, this, [this] { QTimer::singleShot(0, this, &FocusRing::follow); });
}

FocusRing::~FocusRing()
{
    if (m_target)
        m_target->removeEventFilter(this);
    // The view is a child of the target, not of this object, so it is deleted here; if the target
    // already took it down, the QPointer is null and the delete does nothing.
    delete m_view.data();
}

QWidget* FocusRing::view() const
{
    // A view hidden by follow() reports null, so no ring counts as drawn.
    return m_view && m_view->isVisible() ? m_view.data() : nullptr;
}

bool FocusRing::wantsRing(const QWidget* widget)
{
    if (!Kit::wantsFocusRing(widget))
        return false;
    // A field shows its caret.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return false;
    // An editable combo box shows a caret in its line edit, so it is treated like the fields
    // above.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo && combo->isEditable())
        return false;
    return !widget->isWindow();
}

void FocusRing::follow()
{
    QWidget* focus = QApplication::focusWidget();
    const bool shown = Kit::showsFocus(focus) && wantsRing(focus);
    QWidget* target = shown ? focus : nullptr;
    // The filter moves with the target, so only the current target's events reach eventFilter().
    if (target != m_target) {
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = target;
        if (target)
            target->installEventFilter(this);
    }
    // The view is hidden rather than deleted and is reused for the next target.
    if (!target) {
        if (m_view)
            m_view->hide();
        return;
    }
    if (!m_view) {
        m_view = new FocusRingView(target);
    } else if (m_view->parentWidget() != target) {
        // Reparenting hides a widget, so place() must show it again.
        m_view->setParent(target);
    }
    place();
}

void FocusRing::place()
{
    if (!m_view || !m_target)
        return;
    m_view->setGeometry(m_target->rect());
    // Raised on every placement because a child added later would otherwise cover the ring.
    m_view->raise();
    m_view->show();
    m_view->update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ChildAdded:
        // Deferred so the target's new geometry and children are final before the ring is placed.
        case QEvent::LayoutDirectionChange: QTimer::singleShot(0, this, &FocusRing::place); break;
        case QEvent::FocusOut:
        // The next focus widget is only known after this event, so follow() runs later.
        case QEvent::Hide: QTimer::singleShot(0, this, &FocusRing::follow); break;
        default: break;
        }
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}
