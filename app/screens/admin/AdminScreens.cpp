// The admin console's three tabs in the screen catalog, with sample answers (the catalog has no
// hosted service to ask).
#include <QDateTime>
#include <QJsonObject>
#include <QTabBar>

#include "screens/admin/AdminAccountsTab.h"
#include "screens/admin/AdminScreen.h"
#include "screens/admin/CrashReportsView.h"
#include "screens/admin/FeedbackListView.h"
#include "services/accounts/AccountService.h"
#include "widgets/kit/ScreenCatalog.h"

namespace {

// Builds a user for the catalog from its arguments. When the username is empty, the email falls
// back to a fixed sample address and the username keeps its default. Otherwise the email is the
// username plus a fixed sample domain. An empty role leaves the role at its default.
AppUser sampleUser(const QString& id, const QString& name, const QString& username, const QString& role)
{
    AppUser user;
    user.id = id;
    user.name = name;
    user.email = username.isEmpty() ? QStringLiteral("mira@example.com") : username + QStringLiteral("@example.com");
    if (!username.isEmpty())
        user.username = username;
    if (!role.isEmpty())
        user.role = role;
    return user;
}

// Each preview gets its own AccountService on the catalog's store. The service is created under
// the window and then reparented to the page, so it is deleted along with the page. Setting the
// tab index also switches the page stack, through the screen's currentChanged connection.
AdminScreen* consoleOn(ScreenContext& context, int tab)
{
    auto* accounts = new AccountService(context.store(), context.window);
    auto* page = new AdminScreen(accounts, context.window);
    accounts->setParent(page);
    page->tabs()->setCurrentIndex(tab);
    return page;
}

// Returns a fixed reference instant minus whole days, so previews show the same times on every
// run. A value of 0 gives the reference itself, and 3 gives a time three days earlier.
qint64 sampleTime(int daysAgo)
{
    return QDateTime(QDate(2026, 12, 14), QTime(18, 42)).addDays(-daysAgo).toMSecsSinceEpoch();
}

// Shows three staff rows. The second sample has no username, so it gets the fallback email. The
// third row is the same user that is also shown as the lookup result, together with a premium,
// unlimited quota.
const ScreenCatalog::Registration accountsTab(QStringLiteral("admin.accounts"), [](ScreenContext& context) -> QWidget* {
    AdminScreen* page = consoleOn(context, 0);
    AppUser found = sampleUser(
        QStringLiteral("u7"), QStringLiteral("Jonas Berger"), QStringLiteral("jonas"), QStringLiteral("tester"));
    found.premium = true;
    DownloadQuota quota;
    quota.premium = true;
    quota.premiumUntil = QDateTime(QDate(2027, 3, 5), QTime(12, 0));
    quota.used = 12;
    quota.unlimited = true;
    page->accountsTab()->showStaff({
        sampleUser(
            QStringLiteral("u1"), QStringLiteral("Amira Haddad"), QStringLiteral("amira"), QStringLiteral("owner")),
        sampleUser(QStringLiteral("u2"), QStringLiteral("Mira Stone"), QString(), QStringLiteral("admin")),
        found,
    });
    page->accountsTab()->showLookup(found, quota);
    return page;
});

const ScreenCatalog::Registration crashesTab(QStringLiteral("admin.crashes"), [](ScreenContext& context) -> QWidget* {
    AdminScreen* page = consoleOn(context, 1);
    // Each QJsonObject here converts to a CrashReport. The samples cover a long message, an empty
    // stack (shown as "-" in the details) and a report with no stack, user or time at all.
    page->crashesTab()->showReports({
        QJsonObject{{"id", "c1"},
            {"message",
                "NetworkError: the lyrics service answered 502 while the player was changing songs quickly in the "
                "queue"},
            {"stack", "#0 LyricsService::fetch\n#1 PlayerService::next"}, {"count", 14}, {"platform", "windows"},
            {"version", "0.2.1"}, {"user", "jonas"}, {"lastAt", double(sampleTime(0))}},
        QJsonObject{{"id", "c2"}, {"message", "std::bad_alloc"}, {"stack", ""}, {"count", 1}, {"platform", "linux"},
            {"version", "0.2.0"}, {"lastAt", double(sampleTime(3))}},
        QJsonObject{{"id", "c3"}, {"message", "Cover decode failed"}, {"count", 3}, {"platform", "windows"},
            {"version", "0.1.0"}},
    });
    return page;
});

const ScreenCatalog::Registration feedbackTab(QStringLiteral("admin.feedback"), [](ScreenContext& context) -> QWidget* {
    AdminScreen* page = consoleOn(context, 2);
    // The samples are ordered newest first. The third item has no topic, user, email or time, so
    // it exercises how the cards and topic chips handle missing fields.
    page->feedbackTab()->showItems({
        QJsonObject{{"id", 1041}, {"topic", "bug"}, {"name", "Jonas Berger"}, {"user", "jonas"},
            {"email", "jonas@example.com"},
            {"message", "The mini player forgets its position after I switch profiles."},
            {"createdAt", double(sampleTime(0))}},
        QJsonObject{{"id", 1040}, {"topic", "idea"}, {"name", "Mira Stone"}, {"email", "mira@example.com"},
            {"message", "Could the sleep timer fade the music out over the last minute?"},
            {"createdAt", double(sampleTime(1))}},
        QJsonObject{{"id", 1039}, {"name", "Sam"}, {"message", "Thanks for the app!"}},
    });
    return page;
});

// Builds the console on the crashes tab without supplying any data. The second callback checks the
// built page and passes once the crashes tab holds an error.
const ScreenCatalog::Registration refusedTab(
    QStringLiteral("admin.refused"),
    [](ScreenContext& context) -> QWidget* {
        // Nobody is signed in: the tab shows the service's refusal.
        return consoleOn(context, 1);
    },
    [](QWidget* page) { return static_cast<AdminScreen*>(page)->crashesTab()->error().has_value(); });

} // namespace
