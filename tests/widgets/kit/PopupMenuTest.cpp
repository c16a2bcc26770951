#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "widgets/kit/overlays/PopupMenu.h"

// A menu button at the window's end edge opens its menu toward the window, whole: a pop-up that
// passes the window's edge is clipped there where the window fills the screen.
TEST(PopupMenu, AMenuOfAButtonAtTheWindowsEdgeOpensInsideTheWindow)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QWidget window;
        window.setLayoutDirection(direction);
        window.setGeometry(100, 100, 500, 400);
        auto* button = new QPushButton(QStringLiteral("⋮"), &window);
        const bool rightToLeft = direction == Qt::RightToLeft;
        button->setGeometry(rightToLeft ? 0 : 460, 0, 40, 40);
        window.show();
        QMenu* menu = Kit::popupMenu(&window, QStringLiteral("12px 28px 12px 12px"));
        for (const char* item : {"Rename", "Change the cover", "Move to a folder", "Export", "Delete the playlist"})
            menu->addAction(QString::fromUtf8(item));
        Kit::popupUnder(menu, button);
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        const QRect opened = menu->geometry();
        EXPECT_TRUE(inside.contains(opened.topLeft()) && inside.contains(opened.topRight()))
            << opened.x() << "," << opened.y() << " " << opened.width() << " wide, in " << inside.x() << ","
            << inside.y() << " " << inside.width() << " wide";
        EXPECT_EQ(opened.top(), button->mapToGlobal(QPoint(0, button->height())).y());
        menu->close();
    }
}
