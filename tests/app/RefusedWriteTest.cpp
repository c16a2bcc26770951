#include <QLabel>
#include <gtest/gtest.h>

#include "RootFixture.h"
#include "services/locale/L.h"
#include "support/FullDisk.h"

using tavix::test::spinUntil;

class RefusedWriteTest : public RootFixture {};

// The disk fills during the run: the first change the store refuses, whoever made it (here no
// view: the game bridge or a timer write the same way), is told once in the words of the start's
// notice; the next ones add nothing.
TEST_F(RefusedWriteTest, ARefusedChangeDuringTheRunIsToldOnce)
{
    makeRoot(1280, 800);
    const auto notices = [this] { return window->findChildren<QWidget*>(QStringLiteral("storeNotice")); };
    ASSERT_TRUE(notices().isEmpty());
    for (int attempt = 0; attempt < 3; ++attempt) {
        {
            const tavix::test::FullDisk full(0);
            EXPECT_THROW(homeStore().setString(QStringLiteral("search_history_default"), QString::number(attempt)),
                PreferencesError);
        }
        ASSERT_TRUE(spinUntil([&] { return !notices().isEmpty(); }, 2000)) << attempt;
    }
    spinUntil([] { return false; }, 100);
    ASSERT_EQ(notices().size(), 1);
    auto* text = notices().first()->findChild<QLabel*>(QStringLiteral("storeRefusedText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), L::byCode(QStringLiteral("en"), Texts::store_refused_body));
    EXPECT_FALSE(homeStore().contains(QStringLiteral("search_history_default")));
}
