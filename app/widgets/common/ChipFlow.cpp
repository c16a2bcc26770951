/*
 * Places chips in rows with an 8-pixel gap, wrapping when the next chip would pass the width; the
 * same pass measures the height and, on resize, moves the chips.
 */
#include "widgets/common/ChipFlow.h"

#include <QAbstractButton>

void ChipFlow::add(QAbstractButton* chip)
{
    chip->setParent(this);
    m_chips.append(chip);
    updateGeometry();
}

int ChipFlow::place(int width, bool move) const
{
    constexpr int gap = 8;
    int x = 0;
    int y = 0;
    int line = 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QAbstractButton* chip : m_chips) {
        const QSize size = chip->sizeHint();
        // The x > 0 test puts a chip wider than the whole row on a line of its own instead of
        // leaving an empty line before it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + gap;
            line = 0;
        }
        if (move)
            chip->setGeometry(rtl ? width - x - size.width() : x, y, size.width(), size.height());
        x += size.width() + gap;
        line = std::max(line, size.height());
    }
    return m_chips.isEmpty() ? 0 : y + line;
}
