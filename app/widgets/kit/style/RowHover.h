#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

#include "widgets/kit/style/KitStyle.h"

namespace Kit {

// The hover background of a list row: its whole area while the mouse is over it.
inline void paintRowHover(QPainter& painter, const QWidget* row)
{
    if (row->underMouse())
        painter.fillRect(row->rect(), QColor::fromRgba(KitStyle::hoverFill));
}

} // namespace Kit
