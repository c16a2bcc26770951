/*
 * Supports a page swap in two steps: park moves the focus onto a holder before the leaving page
 * hides, and handTo passes it to the new page, but only if it is still on the holder.
 */
#include "widgets/kit/pages/FocusHandover.h"

#include <QApplication>
#include <QWidget>

namespace {

bool within(const QWidget* widget, const QWidget* area)
{
    return widget && area && (widget == area || area->isAncestorOf(widget));
}

} // namespace

bool FocusHandover::park(QWidget* area, QWidget* staying, QWidget* holder)
{
    QWidget* focus = QApplication::focusWidget();
    // Nothing is parked when there is no holder, when the focus is already on it, when the focus
    // lies outside `area`, or when it lies inside the part that stays.
    if (!holder || focus == holder || !within(focus, area) || within(focus, staying))
        return false;
    holder->setFocus(Qt::OtherFocusReason);
    return true;
}

void FocusHandover::handTo(QWidget* page, QWidget* holder)
{
    if (!page || !holder || QApplication::focusWidget() != holder)
        return;
    // This is the child of `page` that last had the focus within it. Qt keeps it even while the
    // page was hidden.
    QWidget* last = page->focusWidget();
    if (last && last != page && last->isVisibleTo(page) && last->isEnabled())
        last->setFocus(Qt::OtherFocusReason);
    else
        page->setFocus(Qt::OtherFocusReason);
}
