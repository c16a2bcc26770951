/*
 * Creates dark, self-deleting QMenus and opens them below an anchor widget, with the menu's end
 * edge aligned to the anchor's end edge.
 */
#include "widgets/kit/overlays/PopupMenu.h"

#include <QMenu>

#include "widgets/kit/style/Fonts.h"

namespace Kit {

QMenu* popupMenu(QWidget* parent, const QString& itemPadding)
{
    auto* menu = new QMenu(parent);
    // The menu deletes itself once closed, so callers must not keep the pointer past that point.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: #2A2A2A; color: white; border: 1px solid rgba(255,255,255,25);"
                       " border-radius: 10px; padding: 6px 0; }"
                       "QMenu::item { padding: %1; }"
                       "QMenu::item:selected { background: rgba(255,255,255,20); }")
            .arg(itemPadding));
    menu->setFont(Fonts::text(14));
    return menu;
}

void popupUnder(QMenu* menu, QWidget* anchor)
{
    const bool rightToLeft = anchor->layoutDirection() == Qt::RightToLeft;
    // In a left-to-right layout this takes the anchor's bottom-right corner and shifts the menu
    // left by its width. Example: an anchor whose right edge is at x 340 and a menu 200 wide give
    // a left edge at 140.
    const QPoint below = anchor->mapToGlobal(QPoint(rightToLeft ? 0 : anchor->width(), anchor->height()));
    menu->popup(rightToLeft ? below : below - QPoint(menu->sizeHint().width(), 0));
}

} // namespace Kit
