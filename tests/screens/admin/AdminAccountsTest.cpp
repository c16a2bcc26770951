#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "AdminFixture.h"
#include "screens/admin/AdminAccountsTab.h"

namespace tavix::test {
namespace {

AppUser account(
    const QString& id, std::optional<QString> role, std::optional<QString> username = QStringLiteral("name"))
{
    AppUser user;
    user.id = id;
    user.name = id;
    user.email = id + QStringLiteral("@example.com");
    user.role = std::move(role);
    user.username = std::move(username);
    return user;
}

class AdminAccountsTest : public AdminTest {
protected:
    AdminAccountsTab* open(const QString& myRole)
    {
        signInAs(myRole);
        tab = new AdminAccountsTab(accounts.get(), window.get());
        tab->resize(window->size());
        tab->show();
        EXPECT_TRUE(
            spinUntil([&] { return !hosted->requestsTo("/api/admin/staff").isEmpty() && !tab->staff().isEmpty(); }));
        return tab;
    }
    QList<PeerRequest> lookups() const { return hosted->requestsTo("/api/admin/user"); }
    QAbstractButton* chip(const QString& role) const { return tab->findChild<QAbstractButton*>("role:" + role); }

    AdminAccountsTab* tab = nullptr;
};

TEST_F(AdminAccountsTest, WhoMayGiveWhichRole)
{
    const QStringList roles = AdminAccountsTab::roles();
    ASSERT_EQ(roles, (QStringList{"user", "tester", "admin", "owner"}));
    struct Case {
        std::optional<QString> target;
        QList<bool> byAdmin; // user, tester, admin, owner
    };
    const Case cases[] = {
        {std::nullopt, {true, true, false, false}},
        {QString("user"), {true, true, false, false}},
        {QString("tester"), {true, true, false, false}},
        {QString("admin"), {false, false, false, false}},
        {QString("owner"), {false, false, false, false}},
    };
    open("admin");
    for (const Case& c : cases) {
        for (qsizetype i = 0; i < roles.size(); ++i)
            EXPECT_EQ(tab->canPick(account("x", c.target), roles[i]), c.byAdmin[i])
                << qPrintable(c.target.value_or("none") + "/" + roles[i]);
    }
    EXPECT_FALSE(tab->isOwner());
    const QString me = accounts->user()->id;
    for (const QString& role : roles)
        EXPECT_FALSE(tab->canPick(account(me, QString("user")), role));

    hosted->addUser("boss", "Boss", "boss@example.com", "boss", "pw-boss").role = "owner";
    signIn(*accounts, "boss");
    ASSERT_TRUE(tab->isOwner());
    for (const Case& c : cases) {
        for (const QString& role : roles)
            EXPECT_TRUE(tab->canPick(account("x", c.target), role));
    }
    for (const QString& role : roles)
        EXPECT_FALSE(tab->canPick(account("boss", QString("owner")), role));
}

TEST_F(AdminAccountsTest, PremiumAndQuotaLines)
{
    open("admin");
    DownloadQuota limited;
    limited.used = 3;
    limited.limit = 5;
    DownloadQuota unlimited;
    unlimited.premium = true;
    unlimited.unlimited = true;
    unlimited.used = 12;
    unlimited.premiumUntil = QDateTime(QDate(2027, 3, 5), QTime(22, 0), Qt::UTC);
    DownloadQuota noLimit;
    noLimit.used = 2;
    AppUser premiumUser = account("p", std::nullopt);
    premiumUser.premium = true;
    struct Case {
        AppUser user;
        std::optional<DownloadQuota> quota;
        const char* premium;
        const char* quota_;
    };
    const Case cases[] = {
        {account("a", std::nullopt), limited, "No Premium", "3 of 5 used today"},
        {account("a", std::nullopt), unlimited, "Active until 05.03.2027", "12 · Unlimited downloads"},
        {account("a", std::nullopt), noLimit, "No Premium", "2 of 0 used today"},
        {premiumUser, std::nullopt, "Premium is active", ""},
        {premiumUser, limited, "No Premium", "3 of 5 used today"},
    };
    for (const Case& c : cases) {
        tab->showLookup(c.user, c.quota);
        EXPECT_EQ(tab->premiumLine(), QString::fromUtf8(c.premium));
        EXPECT_EQ(tab->quotaLine(), QString::fromUtf8(c.quota_));
        EXPECT_EQ(tab->findChild<QLabel*>("quotaLine") != nullptr, c.quota.has_value());
        EXPECT_EQ(tab->findChild<QAbstractButton*>("removePremium") != nullptr, QString(c.premium) != "No Premium");
    }
    // No user name: the account is addressed by its e-mail.
    EXPECT_EQ(AdminAccountsTab::loginOf(account("a", std::nullopt, QString())), "a@example.com");
    EXPECT_EQ(AdminAccountsTab::loginOf(account("a", std::nullopt, std::nullopt)), "a@example.com");
}

TEST_F(AdminAccountsTest, SearchTrimsTheLoginAndOneActionRunsAtATime)
{
    member("t1", "tester", "bob");
    open("admin");
    tab->loginField()->setText("   ");
    await(tab->search());
    EXPECT_TRUE(lookups().isEmpty());

    hosted->route("GET", "/api/admin/user").delayHead(300);
    tab->loginField()->setText("  bob \t");
    auto searching = tab->search();
    ASSERT_TRUE(tab->busy());
    EXPECT_TRUE(tab->loginField()->isEnabled());
    EXPECT_FALSE(child(tab, "find")->isEnabled());
    await(tab->search("other"));
    await(tab->premium(30));
    await(std::move(searching));
    ASSERT_EQ(lookups().size(), 1);
    EXPECT_EQ(lookups().first().formItem("login"), "bob");
    ASSERT_TRUE(tab->user().has_value());
    EXPECT_EQ(tab->user()->id, "t1");
    EXPECT_FALSE(tab->busy());

    // A look-up that fails keeps the shown account and says why.
    await(tab->search("nobody"));
    EXPECT_EQ(message(), "No such user.");
    EXPECT_EQ(tab->user()->id, "t1");
}

TEST_F(AdminAccountsTest, RoleChipsFollowTheRuleAndTheCurrentRoleSendsNothing)
{
    member("o1", "owner", "olga");
    member("t1", "tester", "tom");
    open("admin");
    await(tab->search("olga"));
    for (const QString& role : AdminAccountsTab::roles())
        EXPECT_FALSE(chip(role)->isEnabled()) << qPrintable(role);
    await(tab->search("tom"));
    EXPECT_TRUE(chip("user")->isEnabled());
    EXPECT_TRUE(chip("tester")->isEnabled());
    EXPECT_FALSE(chip("admin")->isEnabled());
    EXPECT_TRUE(chip("tester")->isChecked());

    // The chip of the current role sends nothing; premium is granted and said so.
    chip("tester")->click();
    await(tab->setRole("tester"));
    EXPECT_TRUE(hosted->requestsTo("/api/admin/role").isEmpty());
    EXPECT_TRUE(chip("tester")->isChecked());
    child(tab, "add30")->click();
    ASSERT_TRUE(spinUntil([&] { return hosted->requestsTo("/api/admin/premium").size() == 1 && !tab->busy(); }));
    EXPECT_TRUE(hosted->user("t1")->premium);
    EXPECT_EQ(message(), "Saved.");
    EXPECT_NE(tab->findChild<QAbstractButton*>("removePremium"), nullptr);

    // An admin's role change is refused by the service: its text is shown.
    clearMessage();
    await(tab->setRole("user"));
    EXPECT_EQ(message(), "Only the owner can change roles.");
    EXPECT_EQ(tab->user()->role, "tester");
}

TEST_F(AdminAccountsTest, AnOwnerChangesARoleAndTheStaffListFollows)
{
    member("t1", "tester", "tom");
    open("owner");
    const qsizetype staffLoads = hosted->requestsTo("/api/admin/staff").size();
    await(tab->search("tom"));
    // Not for the own account.
    EXPECT_TRUE(chip("admin")->isEnabled());
    chip("admin")->click();
    ASSERT_TRUE(spinUntil([&] { return tab->user()->role == QString("admin"); }));
    EXPECT_EQ(hosted->user("t1")->role, "admin");
    EXPECT_EQ(message(), "Saved.");
    ASSERT_TRUE(spinUntil([&] { return hosted->requestsTo("/api/admin/staff").size() == staffLoads + 1; }));

    // Tapping a staff row looks that account up; the own account's chips stay off.
    QWidget* mine = nullptr;
    for (QWidget* row : tab->findChildren<QWidget*>("staffRow")) {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() == "@me")
                mine = row;
        }
    }
    ASSERT_NE(mine, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(mine, &press);
    QCoreApplication::sendEvent(mine, &release);
    ASSERT_TRUE(spinUntil([&] { return tab->user() && tab->user()->id == QString("me"); }));
    EXPECT_EQ(tab->loginField()->text(), "me");
    for (const QString& role : AdminAccountsTab::roles())
        EXPECT_FALSE(chip(role)->isEnabled()) << qPrintable(role);
}

} // namespace
} // namespace tavix::test
