/*
 * Installs itself as an event filter on the parent and calls place() on each parent resize and,
 * for onTop followers only, on each child the parent gains.
 */
#include "widgets/shell/window/WindowFollower.h"

#include <QEvent>

WindowFollower::WindowFollower(QWidget* parent, Stacking stacking) : QWidget(parent), m_stacking(stacking)
{
    if (parent)
        parent->installEventFilter(this);
}

bool WindowFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()
        && (event->type() == QEvent::Resize || (m_stacking == Stacking::onTop && event->type() == QEvent::ChildAdded)))
        place();
    return QWidget::eventFilter(watched, event);
}
