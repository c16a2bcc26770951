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
#include "catalog/ScreenCatalog.h"

namespace {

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

// Opens the whole admin console with one tab selected; the registrations below use 0 for accounts,
// 1 for crashes and 2 for feedback. The AccountService is created under the window because
// AdminScreen takes it at construction, and it is then reparented to the page so Qt deletes it
// with the page rather than with the window.
AdminScreen* consoleOn(ScreenContext& context, int tab)
{
    auto* accounts = new AccountService(context.store(), context.window);
    auto* page = new AdminScreen(accounts, context.window);
    accounts->setParent(page);
    page->tabs()->setCurrentIndex(tab);
    return page;
}

qint64 sampleTime(int daysAgo)
{
    // Counts back whole days from a fixed moment instead of the current clock, so the shown times
    // do not depend on when the catalog runs; sampleTime(3) is exactly three days before
    // sampleTime(0).
    return QDateTime(QDate(2026, 12, 14), QTime(18, 42)).addDays(-daysAgo).toMSecsSinceEpoch();
}

const ScreenCatalog::Registration accountsTab(QStringLiteral("admin.accounts"), [](ScreenContext& context) -> QWidget* {
    AdminScreen* page = consoleOn(context, 0);
    AppUser found = sampleUser(
        QStringLiteral("u7"), QStringLiteral("Jonas Berger"), QStringLiteral("jonas"), QStringLiteral("tester"));
    // This same account appears in the staff list and in the lookup, so both halves of the tab
    // describe one person.
    found.premium = true;
    // The quota sets premium with an end time, a used count and unlimited all at once, so the
    // lookup panel has each of these fields to show.
    DownloadQuota quota;
    quota.premium = true;
    quota.premiumUntil = QDateTime(QDate(2027, 3, 5), QTime(12, 0));
    quota.used = 12;
    quota.unlimited = true;
    // Mira's row passes an empty username, which takes the fallback email and leaves username
    // unset; this puts a partially filled row next to the full ones.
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
    // The three reports fill fewer fields in turn. c1 sets every key used here and has a long
    // message. c2 has an empty stack and no user. c3 leaves out stack, user and lastAt. Together
    // they show how the view handles missing fields. Times go in as doubles because that is JSON's
    // number type.
    page->crashesTab()->showReports({
        CrashReport::fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")},
            {QStringLiteral("message"),
                QStringLiteral(
                    "NetworkError: the lyrics service answered 502 while the player was changing songs quickly in the "
                    "queue")},
            {QStringLiteral("stack"), QStringLiteral("#0 LyricsService::fetch\n#1 PlayerService::next")},
            {QStringLiteral("count"), 14}, {QStringLiteral("platform"), QStringLiteral("windows")},
            {QStringLiteral("version"), QStringLiteral("0.2.1")}, {QStringLiteral("user"), QStringLiteral("jonas")},
            {QStringLiteral("lastAt"), double(sampleTime(0))}}),
        CrashReport::fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")},
            {QStringLiteral("message"), QStringLiteral("std::bad_alloc")},
            {QStringLiteral("stack"), QStringLiteral("")}, {QStringLiteral("count"), 1},
            {QStringLiteral("platform"), QStringLiteral("linux")}, {QStringLiteral("version"), QStringLiteral("0.2.0")},
            {QStringLiteral("lastAt"), double(sampleTime(3))}}),
        CrashReport::fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("c3")},
            {QStringLiteral("message"), QStringLiteral("Cover decode failed")}, {QStringLiteral("count"), 3},
            {QStringLiteral("platform"), QStringLiteral("windows")},
            {QStringLiteral("version"), QStringLiteral("0.1.0")}}),
    });
    return page;
});

const ScreenCatalog::Registration feedbackTab(QStringLiteral("admin.feedback"), [](ScreenContext& context) -> QWidget* {
    AdminScreen* page = consoleOn(context, 2);
    // Ids descend from 1041 to 1039, and the newer items are created today and one day ago. The
    // second item has no user, and the last has only id, name and message, with no topic, email or
    // time.
    page->feedbackTab()->showItems({
        FeedbackItem::fromJson(QJsonObject{{QStringLiteral("id"), 1041},
            {QStringLiteral("topic"), QStringLiteral("bug")}, {QStringLiteral("name"), QStringLiteral("Jonas Berger")},
            {QStringLiteral("user"), QStringLiteral("jonas")},
            {QStringLiteral("email"), QStringLiteral("jonas@example.com")},
            {QStringLiteral("message"),
                QStringLiteral("The mini player forgets its position after I switch profiles.")},
            {QStringLiteral("createdAt"), double(sampleTime(0))}}),
        FeedbackItem::fromJson(QJsonObject{{QStringLiteral("id"), 1040},
            {QStringLiteral("topic"), QStringLiteral("idea")}, {QStringLiteral("name"), QStringLiteral("Mira Stone")},
            {QStringLiteral("email"), QStringLiteral("mira@example.com")},
            {QStringLiteral("message"),
                QStringLiteral("Could the sleep timer fade the music out over the last minute?")},
            {QStringLiteral("createdAt"), double(sampleTime(1))}}),
        FeedbackItem::fromJson(
            QJsonObject{{QStringLiteral("id"), 1039}, {QStringLiteral("name"), QStringLiteral("Sam")},
                {QStringLiteral("message"), QStringLiteral("Thanks for the app!")}}),
    });
    return page;
});

// The refused case loads no sample data: with nobody signed in, the crashes tab is expected to
// hold an error. The second callable reports the page done once crashesTab()->error() has a value.
// Its static_cast holds only because the builder above returns an AdminScreen.
const ScreenCatalog::Registration refusedTab(
    QStringLiteral("admin.refused"),
    [](ScreenContext& context) -> QWidget* {
        // Nobody is signed in: the tab shows the service's refusal.
        return consoleOn(context, 1);
    },
    [](QWidget* page) { return static_cast<AdminScreen*>(page)->crashesTab()->error().has_value(); });

} // namespace
