/*
 * Tests RoleBadge: only "owner", "admin" and "tester", in exactly that lower case, give a visible
 * pill with its text and color. Any other role, including the empty one and "Owner", hides the
 * badge and has no color. setRole shows or hides an existing badge as the role changes.
 */
#include <QHBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "screens/accounts/RoleBadge.h"

namespace {

struct BadgeCase {
    const char* role;
    bool shown;
    const char* text;
    // Zero where colorFor has no color, matching the transparent fallback passed to value_or.
    QRgb color;
};

TEST(RoleBadgeTest, StaffAndTesterRolesShowTheirPillAndEveryOtherRoleNothing)
{
    const BadgeCase cases[] = {
        {"owner", true, "Owner", 0xFFE0B341},
        {"admin", true, "Admin", 0xFFE5534B},
        {"tester", true, "Tester", 0xFF4FA3E0},
        {"user", false, "", 0},
        {"", false, "", 0},
        {"Owner", false, "", 0},
        {"moderator", false, "", 0},
    };
    for (const BadgeCase& c : cases) {
        SCOPED_TRACE(c.role);
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        auto* badge = new RoleBadge(QString::fromUtf8(c.role));
        row->addWidget(badge);
        // The host is shown, so isVisible reflects only the badge's own hidden state.
        host.show();
        EXPECT_EQ(badge->isVisible(), c.shown);
        EXPECT_EQ(badge->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(RoleBadge::colorFor(badge->role()).value_or(QColor(0, 0, 0, 0)).rgba(), c.color);
        if (c.shown) {
            // A shown pill is wider than it is tall.
            EXPECT_GT(badge->sizeHint().width(), badge->sizeHint().height());
        }
    }
}

TEST(RoleBadgeTest, ChangingTheRoleShowsAndHidesThePill)
{
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    // A badge made without a role starts hidden.
    auto* badge = new RoleBadge;
    row->addWidget(badge);
    host.show();
    EXPECT_FALSE(badge->isVisible());
    badge->setRole(QStringLiteral("admin"));
    EXPECT_TRUE(badge->isVisible());
    badge->setRole(QStringLiteral("user"));
    EXPECT_FALSE(badge->isVisible());
}

} // namespace
