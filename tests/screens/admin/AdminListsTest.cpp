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

QJsonObject crash(const QString& message, const QJsonValue& stack, const QJsonValue& lastAt = 1767225600000.0)
{
    QJsonObject report{
        {"message", message}, {"count", 2}, {"platform", "linux"}, {"version", "1.4.0"}, {"lastAt", lastAt}};
    if (!stack.isUndefined())
        report.insert("stack", stack);
    return report;
}

QStringList texts(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        out.append(label->text());
    return out;
}

TEST(AdminPartsTest, TimesAreLocalMinutesOrADash)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(AdminParts::when(1772701500000.0), "2026-03-05 09:05");
    EXPECT_EQ(AdminParts::when(0.0), "1970-01-01 00:00");
    for (const QJsonValue& odd :
        {QJsonValue(), QJsonValue("1772701500000"), QJsonValue(true), QJsonValue(QJsonArray())})
        EXPECT_EQ(AdminParts::when(odd), "-");
    qputenv("TZ", saved);
    tzset();
}

class AdminListsTest : public AdminTest {
protected:
    template <typename View>
    View* open()
    {
        auto* view = new View(accounts.get(), window.get());
        view->resize(window->size());
        view->show();
        return view;
    }
};

TEST_F(AdminListsTest, CrashReportsListCopyAndDelete)
{
    signInAs("admin");
    hosted->addCrashReport(crash("Boom", "  #0 main\n#1 start  "));
    hosted->addCrashReport(crash("No stack", QString(), QJsonValue("soon")));
    hosted->addCrashReport(crash("Missing stack", QJsonValue::Undefined));
    auto* view = open<CrashReportsView>();
    ASSERT_TRUE(spinUntil([&] { return view->reports().has_value(); }));
    EXPECT_EQ(child<QLabel>(view, "count")->text(), "3 crash reports");
    EXPECT_NE(child(view, "clearAll"), nullptr);
    EXPECT_EQ(view->findChildren<QWidget*>("crashTile").size(), 3);
    EXPECT_EQ(texts(view, "detail"), (QStringList{"Boom\n\n#0 main\n#1 start", "No stack\n\n-", "Missing stack\n\n-"}));
    EXPECT_EQ(CrashReportsView::copyText(view->reports()->at(1)), "linux 1.4.0\nNo stack\n\n");
    // The time of a report whose "lastAt" is not a number.
    QStringList chips;
    for (QLabel* label : view->findChildren<QWidget*>("crashTile").at(1)->findChildren<QLabel*>())
        chips.append(label->text());
    EXPECT_TRUE(chips.contains("-"));
    EXPECT_TRUE(chips.contains("×2"));
    EXPECT_TRUE(chips.contains("linux · 1.4.0"));

    // Copy puts the report on the clipboard and says so.
    view->findChildren<QWidget*>("crashTile").first()->findChild<QAbstractButton*>("copy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "linux 1.4.0\nBoom\n\n#0 main\n#1 start");
    EXPECT_EQ(message(), "Copied.");

    // Clear all asks first; Cancel sends nothing.
    child(view, "clearAll")->click();
    ASSERT_TRUE(spinUntil([&] { return Overlays::count(window.get()) == 1; }));
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* b : Overlays::topContent(window.get())->findChildren<QAbstractButton*>()) {
        if (b->text() == "Cancel")
            cancel = b;
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(spinUntil([&] { return Overlays::count(window.get()) == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hosted->requestsTo("/api/admin/crashes/delete").isEmpty());

    // Delete removes one at once, then the list reloads.
    const QString first = view->reports()->first().value("id").toString();
    view->findChildren<QWidget*>("crashTile").first()->findChild<QAbstractButton*>("delete")->click();
    ASSERT_TRUE(spinUntil([&] { return view->reports()->size() == 2; }));
    const QList<PeerRequest> deletes = hosted->requestsTo("/api/admin/crashes/delete");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_TRUE(deletes.first().body.contains(first.toUtf8()));

    // A refused delete keeps the list and says why.
    hosted->peer()
        .on("POST", FakeHostedService::pathOf("/api/admin/crashes/delete"))
        .replyJson(403, QJsonObject{{"error", "Staff only."}});
    await(view->remove(view->reports()->first().value("id").toString()));
    EXPECT_EQ(message(), "Staff only.");
    EXPECT_EQ(view->reports()->size(), 2);
}

TEST_F(AdminListsTest, NoReportsShowsTheRefreshButtonAndTheEmptyMessage)
{
    signInAs("owner");
    auto* view = open<CrashReportsView>();
    ASSERT_TRUE(spinUntil([&] { return view->reports().has_value(); }));
    EXPECT_EQ(child<QLabel>(view, "count")->text(), "0 crash reports");
    EXPECT_EQ(view->findChild<QAbstractButton*>("clearAll"), nullptr);
    EXPECT_NE(child(view, "refresh"), nullptr);
    EXPECT_EQ(texts(view, "message"), QStringList{"No crash reports. 🎉"});

    // The refresh button and a pull past the top reload.
    hosted->addCrashReport(crash("Late", "x"));
    child(view, "refresh")->click();
    ASSERT_TRUE(spinUntil([&] { return view->reports()->size() == 1; }));
    hosted->addCrashReport(crash("Later", "x"));
    auto* area = view->findChild<PullRefreshArea*>();
    ASSERT_NE(area, nullptr);
    Q_EMIT area->pulled();
    ASSERT_TRUE(spinUntil([&] { return view->reports()->size() == 2; }));
}

TEST_F(AdminListsTest, ARefusedLoadShowsOnlyTheReason)
{
    signInAs("tester");
    auto* crashes = open<CrashReportsView>();
    auto* feedback = open<FeedbackListView>();
    ASSERT_TRUE(spinUntil([&] { return crashes->error().has_value() && feedback->error().has_value(); }));
    EXPECT_EQ(*crashes->error(), "Staff only.");
    EXPECT_FALSE(crashes->reports().has_value());
    EXPECT_EQ(texts(crashes, "error"), QStringList{"Staff only."});
    EXPECT_EQ(texts(feedback, "error"), QStringList{"Staff only."});
}

TEST_F(AdminListsTest, FeedbackTopicsFilterInTheirFirstOrder)
{
    signInAs("admin");
    const QJsonArray items{
        QJsonObject{{"id", 7}, {"topic", "bug"}, {"name", "Ann"}, {"user", "ann"}, {"email", "ann@example.com"},
            {"message", "<b>Crash</b> on start"}, {"createdAt", 1772701500000.0}},
        QJsonObject{
            {"id", "f2"}, {"topic", "idea"}, {"name", "Ben"}, {"email", "ben@example.com"}, {"message", "Dark mode"}},
        QJsonObject{{"id", "f3"}, {"name", "Cy"}, {"message", "Hi"}, {"createdAt", "yesterday"}},
        QJsonObject{{"id", "f4"}, {"topic", "bug"}, {"name", "Di"}, {"message", "Again"}},
    };
    hosted->peer()
        .on("GET", FakeHostedService::pathOf("/api/admin/feedback"))
        .replyJson(200, QJsonObject{{"feedback", items}});
    auto* view = open<FeedbackListView>();
    ASSERT_TRUE(spinUntil([&] { return view->items().has_value(); }));
    QStringList chips;
    for (QAbstractButton* chip : view->findChild<QWidget*>("filters")->findChildren<QAbstractButton*>())
        chips.append(chip->text());
    EXPECT_EQ(chips, (QStringList{"All", "Bug report", "Feature idea", "Something else"}));
    EXPECT_EQ(texts(view, "from"), (QStringList{"Ann · ann", "Ben · ben@example.com", "Cy · ", "Di · "}));
    EXPECT_EQ(texts(view, "when"), (QStringList{"2026-03-05 09:05", "-", "-", "-"}));
    EXPECT_EQ(texts(view, "id"), (QStringList{"7", "f2", "f3", "f4"}));
    // Messages are plain text: their markup does nothing.
    EXPECT_EQ(view->findChildren<QLabel*>("text").first()->textFormat(), Qt::PlainText);

    child(view, "topic:other")->click();
    ASSERT_TRUE(spinUntil([&] { return view->filter() == "other"; }));
    EXPECT_EQ(texts(view, "text"), QStringList{"Hi"});
    EXPECT_TRUE(child(view, "topic:other")->isChecked());
    view->setFilter("bug");
    EXPECT_EQ(texts(view, "text"), (QStringList{"<b>Crash</b> on start", "Again"}));
    view->setFilter("account");
    EXPECT_EQ(texts(view, "message"), QStringList{"No feedback yet."});

    // Copy email copies the address, or nothing when there is none, without a message.
    view->setFilter("all");
    clearMessage();
    view->findChildren<QAbstractButton*>("copyEmail").at(1)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ben@example.com");
    view->findChildren<QAbstractButton*>("copyEmail").at(2)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(message(), "");
}

TEST_F(AdminListsTest, TheConsoleHasThreeTabs)
{
    signInAs("admin");
    AdminScreen screen(accounts.get(), window.get());
    ASSERT_EQ(screen.tabs()->count(), 3);
    EXPECT_EQ(screen.tabs()->tabText(0), "Accounts");
    EXPECT_EQ(screen.tabs()->tabText(1), "Crashes");
    EXPECT_EQ(screen.tabs()->tabText(2), "Feedback");
}

} // namespace
} // namespace tavix::test
