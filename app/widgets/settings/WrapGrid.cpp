/*
 * Lays child widgets out in rows, with a column count that a rule derives from the width, and
 * reports a height for any width so the parent can size the grid. place() runs on each addItem and
 * each resize: it sets the minimum height and positions the items left to right, mirrored in
 * right-to-left layouts.
 */
#include "widgets/settings/WrapGrid.h"

#include <algorithm>

WrapGrid::WrapGrid(ColumnsRule columnsFor, int itemHeight, int gap, bool stretch, QWidget* parent)
    : QWidget(parent), m_columnsFor(std::move(columnsFor)), m_itemHeight(itemHeight), m_gap(gap), m_stretch(stretch)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapGrid::addItem(QWidget* item)
{
    item->setParent(this);
    m_items.append(item);
    item->show();
    updateGeometry();
    place();
}

int WrapGrid::columnsAt(int width) const
{
    // A rule that returns 0 or less still gives one column, so the divisions below never divide by
    // zero.
    return std::max(1, m_columnsFor(width));
}

int WrapGrid::columns() const
{
    return columnsAt(width());
}

int WrapGrid::itemWidth() const
{
    const int n = columns();
    // For example, 300 px with 3 columns and a 12 px gap gives (300 - 24) / 3 = 92 px per item.
    return std::max(1, (width() - (n - 1) * m_gap) / n);
}

int WrapGrid::heightForWidth(int width) const
{
    if (m_items.isEmpty())
        return 0;
    const int n = columnsAt(width);
    // Rows round up: 5 items in 2 columns make 3 rows, so with 40 px items and an 8 px gap the
    // height is 3 * 40 + 2 * 8 = 136.
    const int rows = int((m_items.size() + n - 1) / n);
    return rows * m_itemHeight + (rows - 1) * m_gap;
}

QSize WrapGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

QSize WrapGrid::minimumSizeHint() const
{
    return {0, 0};
}

void WrapGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void WrapGrid::place()
{
    // Layouts inside scroll areas ask for size hints, not heights for a width: hold the height.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    const int n = columns();
    const int cell = m_stretch ? itemWidth() : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        QWidget* item = m_items[i];
        const int column = i % n;
        const int row = i / n;
        if (column == 0)
            x = 0;
        const int w = m_stretch ? cell : item->sizeHint().width();
        const int h = m_stretch ? m_itemHeight : item->sizeHint().height();
        const int left = rtl ? width() - x - w : x;
        item->setGeometry(left, row * (m_itemHeight + m_gap), w, h);
        x += w + m_gap;
    }
}
