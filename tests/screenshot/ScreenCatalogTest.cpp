/*
 * Checks that a second registration under a taken name keeps the first factory, that the built-in
 * "kit" screen is listed, and that an unknown name finds null.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "catalog/ScreenCatalog.h"

TEST(ScreenCatalog, KeepsTheFirstOfTwoRegistrations)
{
    int made = 0;
    // The factories return null because only the count of calls is checked.
    ScreenCatalog::add(QStringLiteral("test.twice"), [&](ScreenContext&) -> QWidget* {
        ++made;
        return nullptr;
    });
    ScreenCatalog::add(QStringLiteral("test.twice"), [&](ScreenContext&) -> QWidget* {
        made += 10;
        return nullptr;
    });
    ScreenContext context;
    ScreenCatalog::find(QStringLiteral("test.twice"))->factory(context);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(ScreenCatalog::names().contains(QStringLiteral("kit")));
    EXPECT_EQ(ScreenCatalog::find(QStringLiteral("no.such.screen")), nullptr);
}
