#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace Kit {

// A dark pop-up menu in 14 px text that deletes itself once closed; `itemPadding` is the CSS
// padding of its entries.
QMenu* popupMenu(QWidget* parent, const QString& itemPadding);
// Opens `menu` below `anchor` with its end edge (right, or left in a right-to-left layout) at the
// anchor's: a menu of a button at the window's edge opens toward the window, whole, wherever the
// platform would clip a pop-up that passes the edge.
void popupUnder(QMenu* menu, QWidget* anchor);

} // namespace Kit
