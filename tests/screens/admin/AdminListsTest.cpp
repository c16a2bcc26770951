/*
 * Tests the crash-report and feedback views, the shared time formatting and the admin screen's tab
 * set. AdminListsTest reuses the admin fixture: open builds a view in the window with the
 * signed-in accounts service. The views load from the fake hosted service on their own, so each
 * test spins until reports(), items() or error() holds a value. crash builds report JSON with a
 * fixed count, platform and version. texts gathers label texts by object name, which the list
 * checks compare as ordered lists.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTabBar>

#include "AdminFixture.h"
#include "screens/admin/AdminParts.h"
#include "screens/admin/AdminScreen.h"
#include "screens/admin/CrashReportsView.h"
#include "screens/admin/FeedbackListView.h"
#include "screens/admin/PullRefreshArea.h"

namespace tavix::test {
namespace {

// The stack key is inserted only when defined. QJsonValue::Undefined yields a report without it,
// while an empty QString gives an empty stack. lastAt defaults to a fixed numeric millisecond
// value.
QJsonObject crash(const QString& message, const QJsonValue& stack, const QJsonValue& lastAt = 1767225600000.0)
{
    QJsonObject report{{QStringLiteral("message"), message}, {QStringLiteral("count"), 2},
        {QStringLiteral("platform"), QStringLiteral("linux")}, {QStringLiteral("version"), QStringLiteral("1.4.0")},
        {QStringLiteral("lastAt"), lastAt}};
    if (!stack.isUndefined())
        report.insert(QStringLiteral("stack"), stack);
    return report;
}

// Collects label texts in the order findChildren yields them; the expected lists below rely on
// that matching display order.
QStringList texts(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        out.append(label->text());
    return out;
}

// This test has no fixture, so it sets and restores TZ itself.
TEST(AdminPartsTest, TimesAreLocalMinutesOrADash)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    // A report's time as it reads its "lastAt".
    const auto when = [](const QJsonValue& lastAt) {
        // The value passes through CrashReport::fromJson, so each check covers both how lastAt is
        // parsed and how when formats it.
        return AdminParts::when(CrashReport::fromJson(QJsonObject{{QStringLiteral("lastAt"), lastAt}}).lastAtMs);
    };
    EXPECT_EQ(when(1772701500000.0), QStringLiteral("2026-03-05 09:05"));
    // Zero is a valid time and formats to the Unix epoch; only non-numbers give the dash.
    EXPECT_EQ(when(0.0), QStringLiteral("1970-01-01 00:00"));
    // A missing value, a string of digits, a bool and an array all give "-"; numeric strings are
    // not parsed.
    for (const QJsonValue& odd :
        {QJsonValue(), QJsonValue(QStringLiteral("1772701500000")), QJsonValue(true), QJsonValue(QJsonArray())})
        EXPECT_EQ(when(odd), QStringLiteral("-"));
    qputenv("TZ", saved);
    tzset();
}

class AdminListsTest : public AdminTest {
protected:
    template <typename View>
    View* open()
    {
        // The view is owned by window and gets the signed-in service.
        auto* view = new View(accounts.get(), window.get());
        view->resize(window->size());
        view->show();
        return view;
    }
};

TEST_F(AdminListsTest, CrashReportsListCopyAndDelete)
{
    signInAs(QStringLiteral("admin"));
    // The stack's surrounding spaces are dropped in the detail text. The second and third reports
    // show that an empty stack and a missing one both appear as "-".
    hosted->addCrashReport(crash(QStringLiteral("Boom"), QStringLiteral("  #0 main\n#1 start  ")));
    hosted->addCrashReport(crash(QStringLiteral("No stack"), QString(), QJsonValue(QStringLiteral("soon"))));
    hosted->addCrashReport(crash(QStringLiteral("Missing stack"), QJsonValue::Undefined));
    auto* view = open<CrashReportsView>();
    ASSERT_TRUE(spinUntil([&] { return view->reports().has_value(); }));
    EXPECT_EQ(child<QLabel>(view, QStringLiteral("count"))->text(), QStringLiteral("3 crash reports"));
    EXPECT_NE(child(view, QStringLiteral("clearAll")), nullptr);
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("crashTile")).size(), 3);
    EXPECT_EQ(texts(view, QStringLiteral("detail")),
        (QStringList{QStringLiteral("Boom\n\n#0 main\n#1 start"), QStringLiteral("No stack\n\n-"),
            QStringLiteral("Missing stack\n\n-")}));
    // The copy puts platform and version on the first line, then the message, a blank line and the
    // stack. For an empty stack it ends after the blank line rather than with "-".
    EXPECT_EQ(CrashReportsView::copyText(view->reports()->at(1)), QStringLiteral("linux 1.4.0\nNo stack\n\n"));
    // The time of a report whose "lastAt" is not a number.
    QStringList chips;
    // The second tile is the report whose lastAt is the string.
    for (QLabel* label : view->findChildren<QWidget*>(QStringLiteral("crashTile")).at(1)->findChildren<QLabel*>())
        chips.append(label->text());
    EXPECT_TRUE(chips.contains(QStringLiteral("-")));
    EXPECT_TRUE(chips.contains(QStringLiteral("×2")));
    EXPECT_TRUE(chips.contains(QStringLiteral("linux · 1.4.0")));

    // Copy puts the report on the clipboard and says so.
    view->findChildren<QWidget*>(QStringLiteral("crashTile"))
        .first()
        ->findChild<QAbstractButton*>(QStringLiteral("copy"))
        ->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("linux 1.4.0\nBoom\n\n#0 main\n#1 start"));
    EXPECT_EQ(message(), QStringLiteral("Copied."));

    // Clear all asks first; Cancel sends nothing.
    child(view, QStringLiteral("clearAll"))->click();
    // The confirmation overlay opens through the event loop, hence the spin on the overlay count.
    ASSERT_TRUE(spinUntil([&] { return Overlays::count(window.get()) == 1; }));
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* b : Overlays::topContent(window.get())->findChildren<QAbstractButton*>()) {
        if (b->text() == QStringLiteral("Cancel"))
            cancel = b;
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(spinUntil([&] { return Overlays::count(window.get()) == 0; }));
    // One more event pass after the overlay closes lets any queued request go out before the check
    // that none did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hosted->requestsTo(QStringLiteral("/api/admin/crashes/delete")).isEmpty());

    // Delete removes one at once, then the list reloads.
    const QString first = view->reports()->first().id;
    view->findChildren<QWidget*>(QStringLiteral("crashTile"))
        .first()
        ->findChild<QAbstractButton*>(QStringLiteral("delete"))
        ->click();
    // Delete asks for no confirmation; the list shrinks once the reload lands.
    ASSERT_TRUE(spinUntil([&] { return view->reports()->size() == 2; }));
    const QList<PeerRequest> deletes = hosted->requestsTo(QStringLiteral("/api/admin/crashes/delete"));
    ASSERT_EQ(deletes.size(), 1);
    // The request body carries the deleted report's id.
    EXPECT_TRUE(deletes.first().body.contains(first.toUtf8()));

    // A refused delete keeps the list and says why.
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/admin/crashes/delete")))
        .replyJson(403, QJsonObject{{QStringLiteral("error"), QStringLiteral("Staff only.")}});
    await(view->remove(view->reports()->first().id));
    EXPECT_EQ(message(), QStringLiteral("Staff only."));
    EXPECT_EQ(view->reports()->size(), 2);
}

// An owner with no reports on the service gets a zero count, no clear-all button, and a refresh
// button with the empty message.
TEST_F(AdminListsTest, NoReportsShowsTheRefreshButtonAndTheEmptyMessage)
{
    signInAs(QStringLiteral("owner"));
    auto* view = open<CrashReportsView>();
    ASSERT_TRUE(spinUntil([&] { return view->reports().has_value(); }));
    EXPECT_EQ(child<QLabel>(view, QStringLiteral("count"))->text(), QStringLiteral("0 crash reports"));
    EXPECT_EQ(view->findChild<QAbstractButton*>(QStringLiteral("clearAll")), nullptr);
    EXPECT_NE(child(view, QStringLiteral("refresh")), nullptr);
    EXPECT_EQ(texts(view, QStringLiteral("message")), QStringList{QStringLiteral("No crash reports. 🎉")});

    // The refresh button and a pull past the top reload.
    hosted->addCrashReport(crash(QStringLiteral("Late"), QStringLiteral("x")));
    child(view, QStringLiteral("refresh"))->click();
    ASSERT_TRUE(spinUntil([&] { return view->reports()->size() == 1; }));
    hosted->addCrashReport(crash(QStringLiteral("Later"), QStringLiteral("x")));
    auto* area = view->findChild<PullRefreshArea*>();
    ASSERT_NE(area, nullptr);
    // Emitting pulled directly triggers the same reload a pull gesture would.
    Q_EMIT area->pulled();
    ASSERT_TRUE(spinUntil([&] { return view->reports()->size() == 2; }));
}

// The service refuses both loads for a tester with "Staff only.". The crash view keeps no reports,
// and each view shows only its error label.
TEST_F(AdminListsTest, ARefusedLoadShowsOnlyTheReason)
{
    signInAs(QStringLiteral("tester"));
    auto* crashes = open<CrashReportsView>();
    auto* feedback = open<FeedbackListView>();
    ASSERT_TRUE(spinUntil([&] { return crashes->error().has_value() && feedback->error().has_value(); }));
    EXPECT_EQ(*crashes->error(), QStringLiteral("Staff only."));
    EXPECT_FALSE(crashes->reports().has_value());
    EXPECT_EQ(texts(crashes, QStringLiteral("error")), QStringList{QStringLiteral("Staff only.")});
    EXPECT_EQ(texts(feedback, QStringLiteral("error")), QStringList{QStringLiteral("Staff only.")});
}

TEST_F(AdminListsTest, FeedbackTopicsFilterInTheirFirstOrder)
{
    signInAs(QStringLiteral("admin"));
    // The items mix a numeric and a string id, a missing topic, user and e-mail, and a createdAt
    // that is a string, so each fallback gets exercised.
    const QJsonArray items{
        QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("topic"), QStringLiteral("bug")},
            {QStringLiteral("name"), QStringLiteral("Ann")}, {QStringLiteral("user"), QStringLiteral("ann")},
            {QStringLiteral("email"), QStringLiteral("ann@example.com")},
            {QStringLiteral("message"), QStringLiteral("<b>Crash</b> on start")},
            {QStringLiteral("createdAt"), 1772701500000.0}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("f2")}, {QStringLiteral("topic"), QStringLiteral("idea")},
            {QStringLiteral("name"), QStringLiteral("Ben")},
            {QStringLiteral("email"), QStringLiteral("ben@example.com")},
            {QStringLiteral("message"), QStringLiteral("Dark mode")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("f3")}, {QStringLiteral("name"), QStringLiteral("Cy")},
            {QStringLiteral("message"), QStringLiteral("Hi")},
            {QStringLiteral("createdAt"), QStringLiteral("yesterday")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("f4")}, {QStringLiteral("topic"), QStringLiteral("bug")},
            {QStringLiteral("name"), QStringLiteral("Di")}, {QStringLiteral("message"), QStringLiteral("Again")}},
    };
    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/admin/feedback")))
        .replyJson(200, QJsonObject{{QStringLiteral("feedback"), items}});
    auto* view = open<FeedbackListView>();
    ASSERT_TRUE(spinUntil([&] { return view->items().has_value(); }));
    QStringList chips;
    for (QAbstractButton* chip : view->findChild<QWidget*>(QStringLiteral("filters"))->findChildren<QAbstractButton*>())
        chips.append(chip->text());
    // After "All", the chips list topics in the order they first appear (bug, then idea), then the
    // bucket that takes the item with no topic.
    EXPECT_EQ(chips,
        (QStringList{QStringLiteral("All"), QStringLiteral("Bug report"), QStringLiteral("Feature idea"),
            QStringLiteral("Something else")}));
    // The sender line is name, a dot, then user, else e-mail, else nothing.
    EXPECT_EQ(texts(view, QStringLiteral("from")),
        (QStringList{QStringLiteral("Ann · ann"), QStringLiteral("Ben · ben@example.com"), QStringLiteral("Cy · "),
            QStringLiteral("Di · ")}));
    EXPECT_EQ(texts(view, QStringLiteral("when")),
        (QStringList{
            QStringLiteral("2026-03-05 09:05"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
    // A numeric id is shown as its digits.
    EXPECT_EQ(texts(view, QStringLiteral("id")),
        (QStringList{QStringLiteral("7"), QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("f4")}));
    // Messages are plain text: their markup does nothing.
    EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("text")).first()->textFormat(), Qt::PlainText);

    child(view, QStringLiteral("topic:other"))->click();
    // The click's filter change is awaited with a spin, while setFilter below applies at once.
    ASSERT_TRUE(spinUntil([&] { return view->filter() == QStringLiteral("other"); }));
    EXPECT_EQ(texts(view, QStringLiteral("text")), QStringList{QStringLiteral("Hi")});
    EXPECT_TRUE(child(view, QStringLiteral("topic:other"))->isChecked());
    view->setFilter(QStringLiteral("bug"));
    EXPECT_EQ(texts(view, QStringLiteral("text")),
        (QStringList{QStringLiteral("<b>Crash</b> on start"), QStringLiteral("Again")}));
    // No item has this topic, so the empty message replaces the list.
    view->setFilter(QStringLiteral("account"));
    EXPECT_EQ(texts(view, QStringLiteral("message")), QStringList{QStringLiteral("No feedback yet.")});

    // Copy email copies the address, or nothing when there is none, without a message.
    view->setFilter(QStringLiteral("all"));
    clearMessage();
    // The second button is Ben's item. The third is Cy's, which has no e-mail, so the clipboard
    // becomes empty and no message bar appears.
    view->findChildren<QAbstractButton*>(QStringLiteral("copyEmail")).at(1)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ben@example.com"));
    view->findChildren<QAbstractButton*>(QStringLiteral("copyEmail")).at(2)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(""));
    EXPECT_EQ(message(), QStringLiteral(""));
}

TEST_F(AdminListsTest, TheConsoleHasThreeTabs)
{
    signInAs(QStringLiteral("admin"));
    // Built on the stack with the window as parent.
    AdminScreen screen(accounts.get(), window.get());
    ASSERT_EQ(screen.tabs()->count(), 3);
    EXPECT_EQ(screen.tabs()->tabText(0), QStringLiteral("Accounts"));
    EXPECT_EQ(screen.tabs()->tabText(1), QStringLiteral("Crashes"));
    EXPECT_EQ(screen.tabs()->tabText(2), QStringLiteral("Feedback"));
}

} // namespace
} // namespace tavix::test
