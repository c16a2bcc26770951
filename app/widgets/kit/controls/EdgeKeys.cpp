/*
 * Turns Home and End on one scroll area into jumps to the top and bottom of its vertical scroll
 * bar; install() makes the filter a child of the area, so it goes when the area goes.
 */
#include "widgets/kit/controls/EdgeKeys.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>

EdgeKeys::EdgeKeys(QAbstractScrollArea* area) : QObject(area), m_area(area)
{}

void EdgeKeys::install(QAbstractScrollArea* area)
{
    area->installEventFilter(new EdgeKeys(area));
}

bool EdgeKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_area || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier except the keypad one (Ctrl+Home, Shift+End) leaves the key to the area's own
    // handling.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End)
        return false;
    m_area->verticalScrollBar()->triggerAction(
        key->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
    event->accept();
    return true;
}
