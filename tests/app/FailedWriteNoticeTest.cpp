#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include "app/start/FailedWriteNotice.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/overlays/MessageBar.h"

using tavix::test::spinUntil;

class FailedWriteNoticeTest : public tavix::test::TempHomeTest {};

// A change the store refused is told to the user and not reported as a crash; any other error
// is left to the crash reporter.
TEST_F(FailedWriteNoticeTest, ARefusedWriteIsToldOtherErrorsAreNot)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    EXPECT_FALSE(FailedWriteNotice::handle(std::make_exception_ptr(std::runtime_error("boom")), &window));
    EXPECT_FALSE(FailedWriteNotice::handle(nullptr, &window));
    spinUntil([] { return false; }, 30);
    EXPECT_EQ(MessageBar::current(&window), nullptr);

    EXPECT_TRUE(FailedWriteNotice::handle(std::make_exception_ptr(PreferencesError("disk full")), &window));
    ASSERT_TRUE(spinUntil([&] { return MessageBar::current(&window) != nullptr; }));
    EXPECT_EQ(MessageBar::current(&window)->text(),
        QStringLiteral("This change couldn't be saved. The disk may be full; free some space and try again."));
}
