/*
 * Drives AdminAccountsTab against the fake hosted service. The tests cover who may give which
 * role, the premium and quota lines of a looked-up account, login search with its
 * one-action-at-a-time lock, and role and premium changes. Each test first calls open, which signs
 * in "me" through the fixture, builds the tab in the fixture window and waits until the staff list
 * has loaded. Calls such as search, setRole and premium return awaitables that the tests await.
 * The helpers account and chip build local AppUser values and find role buttons by object name.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "AdminFixture.h"
#include "screens/admin/AdminAccountsTab.h"

namespace tavix::test {
namespace {

// Builds an AppUser that never reaches the service. The id doubles as the name and as the local
// part of the e-mail. username defaults to "name"; passing QString() or std::nullopt lets the
// loginOf checks cover a blank and an absent user name.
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
    // Each test calls this once before touching tab. The tab is parented to window, so the
    // fixture's TearDown destroys it. The wait needs both a request to the staff path and a
    // non-empty staff(), so that rows and chips exist before the test looks at them.
    AdminAccountsTab* open(const QString& myRole)
    {
        signInAs(myRole);
        tab = new AdminAccountsTab(accounts.get(), window.get());
        tab->resize(window->size());
        tab->show();
        EXPECT_TRUE(spinUntil([&] {
            return !hosted->requestsTo(QStringLiteral("/api/admin/staff")).isEmpty() && !tab->staff().isEmpty();
        }));
        return tab;
    }
    // Each entry is one search that actually reached the service, so the list size counts sent
    // look-ups.
    QList<PeerRequest> lookups() const { return hosted->requestsTo(QStringLiteral("/api/admin/user")); }
    // Role buttons are named "role:" plus the role, for example "role:admin". The result is null
    // when no such child exists.
    QAbstractButton* chip(const QString& role) const
    {
        return tab->findChild<QAbstractButton*>(QStringLiteral("role:") + role);
    }

    // Null until open sets it.
    AdminAccountsTab* tab = nullptr;
};

// The byAdmin table says an admin may give only user or tester, and only to accounts that have no
// role or are user or tester. The second half shows an owner may give every role to every other
// account. Both must refuse their own account.
TEST_F(AdminAccountsTest, WhoMayGiveWhichRole)
{
    // The cases below index roles by position, so a different order would silently shift every
    // column; ASSERT stops the test instead.
    const QStringList roles = AdminAccountsTab::roles();
    ASSERT_EQ(roles,
        (QStringList{
            QStringLiteral("user"), QStringLiteral("tester"), QStringLiteral("admin"), QStringLiteral("owner")}));
    // target is the role of the account being changed, with nullopt for none. byAdmin[i] is the
    // expected canPick for roles[i] while the signed-in user is an admin.
    struct Case {
        std::optional<QString> target;
        QList<bool> byAdmin; // user, tester, admin, owner
    };
    const Case cases[] = {
        {std::nullopt, {true, true, false, false}},
        {QString(QStringLiteral("user")), {true, true, false, false}},
        {QString(QStringLiteral("tester")), {true, true, false, false}},
        {QString(QStringLiteral("admin")), {false, false, false, false}},
        {QString(QStringLiteral("owner")), {false, false, false, false}},
    };
    open(QStringLiteral("admin"));
    for (const Case& c : cases) {
        for (qsizetype i = 0; i < roles.size(); ++i)
            EXPECT_EQ(tab->canPick(account(QStringLiteral("x"), c.target), roles[i]), c.byAdmin[i])
                << qPrintable(c.target.value_or(QStringLiteral("none")) + QStringLiteral("/") + roles[i]);
    }
    EXPECT_FALSE(tab->isOwner());
    // This is the signed-in account's id. Its target role here is user, which the table allows for
    // others, yet all four roles must be refused.
    const QString me = accounts->user()->id;
    for (const QString& role : roles)
        EXPECT_FALSE(tab->canPick(account(me, QString(QStringLiteral("user"))), role));

    // Adds an owner and signs in as it on the same AccountService without rebuilding the tab.
    // isOwner turning true shows the tab follows the currently signed-in user.
    hosted
        ->addUser(QStringLiteral("boss"), QStringLiteral("Boss"), QStringLiteral("boss@example.com"),
            QStringLiteral("boss"), QStringLiteral("pw-boss"))
        .role = QStringLiteral("owner");
    signIn(*accounts, QStringLiteral("boss"));
    ASSERT_TRUE(tab->isOwner());
    for (const Case& c : cases) {
        for (const QString& role : roles)
            EXPECT_TRUE(tab->canPick(account(QStringLiteral("x"), c.target), role));
    }
    // Even an owner gets no role chip for its own account.
    for (const QString& role : roles)
        EXPECT_FALSE(tab->canPick(account(QStringLiteral("boss"), QString(QStringLiteral("owner"))), role));
}

// Each case feeds showLookup an account and an optional quota. When a quota is given, premium
// state is read from it: premiumUser with the limited quota shows "No Premium". Only without a
// quota does the account's own premium flag count, and then no quota line is shown.
TEST_F(AdminAccountsTest, PremiumAndQuotaLines)
{
    open(QStringLiteral("admin"));
    DownloadQuota limited;
    limited.used = 3;
    limited.limit = 5;
    DownloadQuota unlimited;
    unlimited.premium = true;
    unlimited.unlimited = true;
    unlimited.used = 12;
    // The time is in UTC and the fixture sets TZ to UTC, so the shown day does not depend on the
    // machine's zone.
    unlimited.premiumUntil = QDateTime(QDate(2027, 3, 5), QTime(22, 0), Qt::UTC);
    // limit is left at its default; the expected "2 of 0" shows that default rendered as zero
    // rather than hidden.
    DownloadQuota noLimit;
    noLimit.used = 2;
    AppUser premiumUser = account(QStringLiteral("p"), std::nullopt);
    premiumUser.premium = true;
    struct Case {
        AppUser user;
        std::optional<DownloadQuota> quota;
        const char* premium;
        const char* quota_;
    };
    const Case cases[] = {
        {account(QStringLiteral("a"), std::nullopt), limited, "No Premium", "3 of 5 used today"},
        {account(QStringLiteral("a"), std::nullopt), unlimited, "Active until 05.03.2027", "12 · Unlimited downloads"},
        {account(QStringLiteral("a"), std::nullopt), noLimit, "No Premium", "2 of 0 used today"},
        {premiumUser, std::nullopt, "Premium is active", ""},
        {premiumUser, limited, "No Premium", "3 of 5 used today"},
    };
    for (const Case& c : cases) {
        // showLookup takes effect at once: the lines and child widgets are read right after it,
        // with no event spin.
        tab->showLookup(c.user, c.quota);
        EXPECT_EQ(tab->premiumLine(), QString::fromUtf8(c.premium));
        EXPECT_EQ(tab->quotaLine(), QString::fromUtf8(c.quota_));
        // The quotaLine label exists only when a quota was passed, and removePremium only when the
        // premium line reports premium on.
        EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("quotaLine")) != nullptr, c.quota.has_value());
        EXPECT_EQ(tab->findChild<QAbstractButton*>(QStringLiteral("removePremium")) != nullptr,
            QString::fromUtf8(c.premium) != QStringLiteral("No Premium"));
    }
    // No user name: the account is addressed by its e-mail.
    EXPECT_EQ(AdminAccountsTab::loginOf(account(QStringLiteral("a"), std::nullopt, QString())),
        QStringLiteral("a@example.com"));
    EXPECT_EQ(AdminAccountsTab::loginOf(account(QStringLiteral("a"), std::nullopt, std::nullopt)),
        QStringLiteral("a@example.com"));
}

TEST_F(AdminAccountsTest, SearchTrimsTheLoginAndOneActionRunsAtATime)
{
    member(QStringLiteral("t1"), QStringLiteral("tester"), QStringLiteral("bob"));
    open(QStringLiteral("admin"));
    // Whitespace-only input trims to empty, so this search finishes without sending anything.
    tab->loginField()->setText(QStringLiteral("   "));
    await(tab->search());
    EXPECT_TRUE(lookups().isEmpty());

    // Holding the reply head for 300 ms keeps the first search running while the next calls are
    // made.
    hosted->route("GET", QStringLiteral("/api/admin/user")).delayHead(300);
    tab->loginField()->setText(QStringLiteral("  bob \t"));
    auto searching = tab->search();
    // While busy only the find button is disabled; the login field stays editable.
    ASSERT_TRUE(tab->busy());
    EXPECT_TRUE(tab->loginField()->isEnabled());
    EXPECT_FALSE(child(tab, QStringLiteral("find"))->isEnabled());
    // Both calls return at once while the first search holds the lock. The single recorded look-up
    // afterwards proves neither of them sent a request.
    await(tab->search(QStringLiteral("other")));
    await(tab->premium(30));
    await(std::move(searching));
    ASSERT_EQ(lookups().size(), 1);
    // The form field carries the login with the spaces and tab removed.
    EXPECT_EQ(lookups().first().formItem(QStringLiteral("login")), QStringLiteral("bob"));
    ASSERT_TRUE(tab->user().has_value());
    EXPECT_EQ(tab->user()->id, QStringLiteral("t1"));
    EXPECT_FALSE(tab->busy());

    // A look-up that fails keeps the shown account and says why.
    await(tab->search(QStringLiteral("nobody")));
    EXPECT_EQ(message(), QStringLiteral("No such user."));
    EXPECT_EQ(tab->user()->id, QStringLiteral("t1"));
}

// olga is an owner, so an admin gets every chip disabled for her. tom is a tester, so user and
// tester are enabled but admin is not, matching canPick. The tester chip starts checked as the
// current role.
TEST_F(AdminAccountsTest, RoleChipsFollowTheRuleAndTheCurrentRoleSendsNothing)
{
    member(QStringLiteral("o1"), QStringLiteral("owner"), QStringLiteral("olga"));
    member(QStringLiteral("t1"), QStringLiteral("tester"), QStringLiteral("tom"));
    open(QStringLiteral("admin"));
    await(tab->search(QStringLiteral("olga")));
    for (const QString& role : AdminAccountsTab::roles())
        EXPECT_FALSE(chip(role)->isEnabled()) << qPrintable(role);
    await(tab->search(QStringLiteral("tom")));
    EXPECT_TRUE(chip(QStringLiteral("user"))->isEnabled());
    EXPECT_TRUE(chip(QStringLiteral("tester"))->isEnabled());
    EXPECT_FALSE(chip(QStringLiteral("admin"))->isEnabled());
    EXPECT_TRUE(chip(QStringLiteral("tester"))->isChecked());

    // The chip of the current role sends nothing; premium is granted and said so.
    chip(QStringLiteral("tester"))->click();
    // The click and the awaited direct call both target the current role. After the await, an
    // empty request list shows that neither sent a role change.
    await(tab->setRole(QStringLiteral("tester")));
    EXPECT_TRUE(hosted->requestsTo(QStringLiteral("/api/admin/role")).isEmpty());
    EXPECT_TRUE(chip(QStringLiteral("tester"))->isChecked());
    child(tab, QStringLiteral("add30"))->click();
    // Waits for exactly one premium request and for the lock to clear before reading the fake
    // service's record of t1.
    ASSERT_TRUE(spinUntil(
        [&] { return hosted->requestsTo(QStringLiteral("/api/admin/premium")).size() == 1 && !tab->busy(); }));
    EXPECT_TRUE(hosted->user(QStringLiteral("t1"))->premium);
    EXPECT_EQ(message(), QStringLiteral("Saved."));
    // The remove button now exists, so the shown account was refreshed after the grant.
    EXPECT_NE(tab->findChild<QAbstractButton*>(QStringLiteral("removePremium")), nullptr);

    // An admin's role change is refused by the service: its text is shown.
    clearMessage();
    // The user chip is enabled for an admin here, but the service refuses the change. The shown
    // role stays tester afterwards.
    await(tab->setRole(QStringLiteral("user")));
    EXPECT_EQ(message(), QStringLiteral("Only the owner can change roles."));
    EXPECT_EQ(tab->user()->role, QStringLiteral("tester"));
}

TEST_F(AdminAccountsTest, AnOwnerChangesARoleAndTheStaffListFollows)
{
    member(QStringLiteral("t1"), QStringLiteral("tester"), QStringLiteral("tom"));
    open(QStringLiteral("owner"));
    // Counts the staff loads so far, so the later wait can detect exactly one extra load after the
    // role change.
    const qsizetype staffLoads = hosted->requestsTo(QStringLiteral("/api/admin/staff")).size();
    await(tab->search(QStringLiteral("tom")));
    // Not for the own account.
    EXPECT_TRUE(chip(QStringLiteral("admin"))->isEnabled());
    chip(QStringLiteral("admin"))->click();
    // Waits on the tab's own copy of the account and then compares the fake service's record as
    // well.
    ASSERT_TRUE(spinUntil([&] { return tab->user()->role == QString(QStringLiteral("admin")); }));
    EXPECT_EQ(hosted->user(QStringLiteral("t1"))->role, QStringLiteral("admin"));
    EXPECT_EQ(message(), QStringLiteral("Saved."));
    // Promoting tom to admin makes the tab reload the staff list once more.
    ASSERT_TRUE(
        spinUntil([&] { return hosted->requestsTo(QStringLiteral("/api/admin/staff")).size() == staffLoads + 1; }));

    // Tapping a staff row looks that account up; the own account's chips stay off.
    QWidget* mine = nullptr;
    // The signed-in account's row is found by its "@me" label, its username prefixed with "@".
    for (QWidget* row : tab->findChildren<QWidget*>(QStringLiteral("staffRow"))) {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("@me"))
                mine = row;
        }
    }
    ASSERT_NE(mine, nullptr);
    // A press then a release at a point inside the row are sent straight to the widget. The
    // release carries no held buttons.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(mine, &press);
    QCoreApplication::sendEvent(mine, &release);
    // The look-up runs asynchronously, so the spin checks that user() is set before reading its
    // id.
    ASSERT_TRUE(spinUntil([&] { return tab->user() && tab->user()->id == QString(QStringLiteral("me")); }));
    EXPECT_EQ(tab->loginField()->text(), QStringLiteral("me"));
    for (const QString& role : AdminAccountsTab::roles())
        EXPECT_FALSE(chip(role)->isEnabled()) << qPrintable(role);
}

} // namespace
} // namespace tavix::test
