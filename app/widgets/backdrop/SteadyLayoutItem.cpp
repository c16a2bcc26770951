/*
 * Keeps a widget's geometry untouched when a layout pass would place it again with the same
 * inputs, and swaps such items into box layouts. After each real placement setGeometry records the
 * rectangle given and the widget's geometry, size hint, limits, alignment and direction, and skips
 * the next call when all of them match. replaceItemOf searches the parent's layout depth first
 * through nested layouts.
 */
#include "widgets/backdrop/SteadyLayoutItem.h"

#include <QBoxLayout>
#include <QWidget>

namespace {

bool replaceIn(QLayout* layout, QWidget* widget)
{
    auto* box = qobject_cast<QBoxLayout*>(layout);
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() != widget) {
            if (item->layout() && replaceIn(item->layout(), widget))
                return true;
            continue;
        }
        // A match outside a box layout gives false; an item that is already steady counts as done,
        // so replacing twice is harmless.
        if (!box || dynamic_cast<SteadyLayoutItem*>(item))
            return box != nullptr;
        const int stretch = box->stretch(i);
        const Qt::Alignment alignment = item->alignment();
        // Stretch and alignment are read before the old item is taken out and deleted, then
        // restored on the new one.
        delete box->takeAt(i);
        auto* steady = new SteadyLayoutItem(widget);
        steady->setAlignment(alignment);
        box->insertItem(i, steady);
        box->setStretch(i, stretch);
        return true;
    }
    return false;
}

} // namespace

SteadyLayoutItem::Inputs SteadyLayoutItem::inputsFor(const QRect& rect) const
{
    const QWidget* w = widget();
    return {rect, w->geometry(), sizeHint(), minimumSize(), maximumSize(), alignment(), w->layoutDirection()};
}

void SteadyLayoutItem::setGeometry(const QRect& rect)
{
    // A hidden widget forgets its placement, so the pass after it shows again always places it.
    if (isEmpty()) {
        m_placed = false;
        return;
    }
    const Inputs before = inputsFor(rect);
    if (m_placed && before == m_last)
        return;
    QWidgetItem::setGeometry(rect);
    // Recorded after placing, since the widget's geometry has just changed.
    m_last = inputsFor(rect);
    m_placed = true;
}

bool SteadyLayoutItem::replaceItemOf(QWidget* widget)
{
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    return parent && replaceIn(parent->layout(), widget);
}
