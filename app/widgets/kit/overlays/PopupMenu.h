#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace Kit {

// A dark pop-up menu in 14 px text that deletes itself once closed; `itemPadding` is the CSS
// padding of its entries.
QMenu* popupMenu(QWidget* parent, const QString& itemPadding);

} // namespace Kit
