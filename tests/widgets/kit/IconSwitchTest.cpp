/*
 * Steps an IconButton's glyph-switch animation by hand to check its two scales. The new glyph
 * grows from 0 to 1 while the old one shrinks from wherever it stood, both linearly over the 180
 * ms given. switchAnimation is null when nothing runs, and with animations stopped for the window
 * the glyph changes at once.
 */
#include <QAbstractAnimation>
#include <gtest/gtest.h>

#include "support/Await.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"

TEST(IconSwitch, TheNewGlyphScalesInAsTheOldShrinksAwayAndJumpsWhereAnimationsAreOff)
{
    QWidget window;
    auto* button = new IconButton(Icons::playArrow, &window);
    window.show();

    button->switchIcon(Icons::playArrow, 180); // the same glyph: nothing moves
    EXPECT_EQ(button->switchAnimation(), nullptr);

    button->switchIcon(Icons::pause, 180);
    ASSERT_NE(button->switchAnimation(), nullptr);
    EXPECT_EQ(button->iconName(), Icons::pause);
    EXPECT_DOUBLE_EQ(button->incomingScale(), 0.0);
    EXPECT_DOUBLE_EQ(button->outgoingScale(), 1.0);
    // Setting the time directly avoids waiting; at 90 of 180 ms both scales are at 0.5.
    button->switchAnimation()->setCurrentTime(90);
    EXPECT_DOUBLE_EQ(button->incomingScale(), 0.5); // linear
    EXPECT_DOUBLE_EQ(button->outgoingScale(), 0.5);

    // Switched back half way: the glyph leaving shrinks from the size it had reached.
    button->switchIcon(Icons::playArrow, 180);
    // Reversing midway restarts the incoming scale at 0, but the outgoing glyph starts from the
    // 0.5 it had reached.
    EXPECT_DOUBLE_EQ(button->incomingScale(), 0.0);
    EXPECT_DOUBLE_EQ(button->outgoingScale(), 0.5);
    button->switchAnimation()->setCurrentTime(180);
    // The animation is only cleared after it finishes, so the test spins until it is gone.
    ASSERT_TRUE(tavix::test::spinUntil([&] { return button->switchAnimation() == nullptr; }));
    EXPECT_DOUBLE_EQ(button->incomingScale(), 1.0);
    EXPECT_DOUBLE_EQ(button->outgoingScale(), 0.0);
    EXPECT_EQ(button->iconName(), Icons::playArrow);

    AnimationGate::setStopped(&window, true);
    button->switchIcon(Icons::pause, 180);
    EXPECT_EQ(button->switchAnimation(), nullptr);
    EXPECT_EQ(button->iconName(), Icons::pause);
    AnimationGate::setStopped(&window, false);
}
