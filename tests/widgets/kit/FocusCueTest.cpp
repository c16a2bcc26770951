#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/Icons.h"

// A focus a sheet or page gave on its own shows nothing; the cue appears once the user moves the
// focus with the keyboard, and stays for the window's focused controls from then on.
TEST(FocusCue, AppearsOnlyOnceTheKeyboardMovedTheFocus)
{
    QWidget window;
    window.resize(200, 100);
    window.setStyleSheet(QStringLiteral("QWidget { background: black; }"));
    auto* field = new QLineEdit(&window); // takes the focus when the window is activated
    auto* first = new IconButton(Icons::shuffle, &window);
    auto* second = new IconButton(Icons::repeat, &window);
    field->setGeometry(0, 60, 100, 30);
    first->setGeometry(10, 10, 40, 40);
    second->setGeometry(60, 10, 40, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::ActiveWindowFocusReason);
    const QImage plain = first->grab().toImage();

    first->setFocus(Qt::PopupFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(Kit::showsFocus(first));
    EXPECT_EQ(first->grab().toImage(), plain);

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(Kit::showsFocus(second));
    EXPECT_FALSE(Kit::showsFocus(first));

    first->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(Kit::showsFocus(first));
    EXPECT_NE(first->grab().toImage(), plain);
}
