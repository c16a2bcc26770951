/*
 * Tests the account parts of the settings page against a fake hosted service and a real D-Bus
 * secret service. SetUp checks that the secret service is registered and gives the home store's
 * secrets a new keychain backend under a random name. It then builds the account and library sync
 * services that the page reads. signIn adds a user to the fake and logs in, then waits until the
 * account list grows and the changed signal has fired. The tests cover the menu header, account
 * rows, sign-out, sync status in the library pane, pushing the account page, and the feedback
 * dialog.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QUuid>
#include <functional>

#include "SettingsPageFixture.h"
#include "fakes/FakeHostedService.h"
#include "screens/accounts/AccountScreen.h"
#include "screens/accounts/FeedbackDialog.h"
#include "screens/settings/panes/AccountPane.h"
#include "screens/settings/panes/LibraryPane.h"
#include "screens/settings/SettingsMenu.h"
#include "services/store/KeychainBackend.h"
#include "services/store/SecureStore.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/settings/AccountAvatar.h"
#include "widgets/settings/TapPanel.h"

using namespace tavix::test;

namespace {

using S = SettingsSection;

// Signed-in accounts: a fake hosted service and the secret service of scripts/test's D-Bus session.
class AccountSectionTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        SettingsPageTest::SetUp();
        // Fails early with a readable reason when the tests run without their private keyring.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("TAVIX_KEYRING_HOME"))
            << "no private secret service: run the tests through scripts/test";
        ASSERT_TRUE(QDBusConnection::sessionBus()
                        .interface()
                        ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                        .value());
        // A random UUID in the keychain name keeps each test's secrets apart.
        homeStore().secrets().setBackend(std::make_shared<KeychainBackend>(
            QStringLiteral("Tavix Music test ") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        hosted = std::make_unique<FakeHostedService>();
        accounts = std::make_unique<AccountService>(homeStore());
        sync = std::make_unique<LibrarySyncService>(*accounts, settings);
    }
    void TearDown() override
    {
        SettingsPageTest::TearDown();
        // The fake service goes only after the base teardown has run.
        hosted.reset();
    }
    void signIn(const QString& id, const QString& name, const QString& username)
    {
        // The fake user's email is the id at example.com and the password is "pw-" plus the id;
        // the login below uses the same pair.
        hosted->addUser(id, name, id + QStringLiteral("@example.com"), username, QStringLiteral("pw-") + id);
        const int before = int(accounts->accounts().size());
        // The page follows the notice that comes once the account is saved.
        QSignalSpy notified(accounts.get(), &AccountService::changed);
        // Logs in with the username when one is given, otherwise with the email.
        const AuthStep step = await(accounts->login(
            username.isEmpty() ? id + QStringLiteral("@example.com") : username, QStringLiteral("pw-") + id));
        ASSERT_TRUE(step.user.has_value());
        // The count must reach before + 1, so each call has to add an account; signing in a user
        // already present would time out here.
        ASSERT_TRUE(spinUntil([&] { return accounts->accounts().size() == before + 1 && notified.count() > 0; }));
    }
    QString header(const char* name)
    {
        auto* label = page->menu()->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }

    std::unique_ptr<FakeHostedService> hosted;
};

TEST_F(AccountSectionTest, TheHeaderAndRowsFollowTheAccountsAndSignOutLeavesTheActiveOne)
{
    make(1000);
    EXPECT_NE(find<QLabel>(S::account, QStringLiteral("accountHint")), nullptr);
    EXPECT_EQ(find<QPushButton>(S::account, QStringLiteral("accountAdd"))->text(), en(Texts::account_sign_in));

    signIn(QStringLiteral("u1"), QStringLiteral("zeynep"), QString());
    // With a name, the header shows the name, the email and the uppercased first letter, so
    // "zeynep" gives "Z".
    EXPECT_EQ(header("settingsHeaderTitle"), QStringLiteral("zeynep"));
    EXPECT_EQ(header("settingsHeaderSubtitle"), QStringLiteral("u1@example.com"));
    EXPECT_EQ(
        page->menu()->findChild<AccountAvatar*>(QStringLiteral("settingsHeaderAvatar"))->letter(), QStringLiteral("Z"));
    // Once an account exists, the add button reads "add account" and the hint is gone.
    EXPECT_EQ(find<QPushButton>(S::account, QStringLiteral("accountAdd"))->text(), en(Texts::add_account));
    EXPECT_EQ(find<QLabel>(S::account, QStringLiteral("accountHint")), nullptr);

    signIn(QStringLiteral("u2"), QString(), QStringLiteral("deniz"));
    // The newest sign-in becomes active; with no name but a username the subtitle reads "@deniz"
    // and the avatar shows "?".
    ASSERT_EQ(accounts->active()->user.id, QStringLiteral("u2"));
    EXPECT_EQ(header("settingsHeaderSubtitle"), QStringLiteral("@deniz"));
    EXPECT_EQ(
        page->menu()->findChild<AccountAvatar*>(QStringLiteral("settingsHeaderAvatar"))->letter(), QStringLiteral("?"));

    auto* pane = paneOf<AccountPane>(S::account);
    // Signing out the first account (u1) shows a message and keeps u2 as the active one.
    await(pane->signOutAccount(accounts->accounts().first()));
    EXPECT_EQ(message(), en(Texts::signed_out_account));
    ASSERT_EQ(accounts->accounts().size(), 1);
    EXPECT_EQ(accounts->active()->user.id, QStringLiteral("u2"));

    // With somebody signed in, the header selects the account section.
    page->select(S::help);
    // Emits the tap directly on the header panel instead of sending a mouse click.
    Q_EMIT page->menu()->findChild<TapPanel*>(QStringLiteral("settingsAccountHeader"))->tapped();
    EXPECT_EQ(page->selected(), S::account);
}

TEST_F(AccountSectionTest, TheSyncStatusFollowsItsOrderAndOnlyASuccessfulSyncReloads)
{
    make(1000);
    page->select(S::library);
    auto* pane = paneOf<LibraryPane>(S::library);
    signIn(QStringLiteral("u1"), QStringLiteral("Ada"), QStringLiteral("ada"));
    sync->attach(QStringLiteral("u1"));
    ASSERT_TRUE(spinUntil([&] { return !sync->busy() && sync->lastSync(); }));
    const QString doneAt = en(Texts::sync_done_at, {{QStringLiteral("time"), QString()}});
    EXPECT_TRUE(pane->syncStatus().startsWith(doneAt)) << pane->syncStatus().toStdString();
    EXPECT_TRUE(find<QPushButton>(S::library, QStringLiteral("syncNow"))->isEnabled());

    put(inMusic(QStringLiteral("one.mp3")));
    settings.records().addLocalSong(LocalSong{QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("A"),
        QStringLiteral("B"), inMusic(QStringLiteral("one.mp3"))});
    await(pane->syncNow());
    EXPECT_EQ(page->state().songCount, 1);

    hosted->peer().on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/library"))).reply(500);
    put(inMusic(QStringLiteral("two.mp3")));
    settings.records().addLocalSong(LocalSong{QStringLiteral("2"), QStringLiteral("Two"), QStringLiteral("A"),
        QStringLiteral("B"), inMusic(QStringLiteral("two.mp3"))});
    await(pane->syncNow());
    EXPECT_EQ(page->state().songCount, 1);
    bool failed = false;
    const QString failedPrefix = en(Texts::sync_failed, {{QStringLiteral("error"), QString()}});
    EXPECT_TRUE(pane->syncStatus(&failed).startsWith(failedPrefix)) << pane->syncStatus().toStdString();
    EXPECT_TRUE(failed);

    // Switched off: the button is disabled and the status still tells the failure.
    sync->setEnabled(false);
    EXPECT_FALSE(find<QPushButton>(S::library, QStringLiteral("syncNow"))->isEnabled());
    EXPECT_TRUE(pane->syncStatus().startsWith(failedPrefix));
}

TEST_F(AccountSectionTest, TheHeaderTheRowsAndTheButtonPushTheAccountPageAskedFor)
{
    auto* stack = new PageStack(window.get());
    stack->resize(1000, 760);
    stack->show();
    // routes.stack is set before make(), so the page built there pushes onto this stack.
    routes.stack = stack;
    make(1000);
    stack->setFirst(page, QStringLiteral("settings"));
    auto pushedAccount = [&]() -> AccountScreen* {
        return stack->topName() == QStringLiteral("account") ? qobject_cast<AccountScreen*>(stack->top()) : nullptr;
    };

    // Nobody signed in: the header opens the sign-in card instead of selecting a section.
    page->select(S::help);
    Q_EMIT page->menu()->findChild<TapPanel*>(QStringLiteral("settingsAccountHeader"))->tapped();
    ASSERT_TRUE(spinUntil([&] { return pushedAccount() != nullptr; }));
    EXPECT_NE(pushedAccount()->authScreen(), nullptr);
    EXPECT_EQ(page->selected(), S::help);
    stack->pop();
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1; }));

    signIn(QStringLiteral("u1"), QStringLiteral("Ada"), QStringLiteral("ada"));
    struct Case {
        const char* what;
        std::function<void()> act;
        bool signInCard;
    };
    // The add button opens the sign-in card; the active account's row opens the details.
    const Case cases[] = {
        {"add button", [&] { find<QPushButton>(S::account, QStringLiteral("accountAdd"))->click(); }, true},
        {"active row", [&] { Q_EMIT find<TapPanel>(S::account, QStringLiteral("accountRow_u1"))->tapped(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        ASSERT_TRUE(spinUntil([&] { return pushedAccount() != nullptr; }));
        EXPECT_EQ(pushedAccount()->authScreen() != nullptr, c.signInCard);
        EXPECT_EQ(pushedAccount()->detailsScreen() != nullptr, !c.signInCard);
        stack->pop();
        ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1; }));
    }
    // Both are deleted by hand here: the page first, then the stack.
    delete page.data();
    delete stack;
}

TEST_F(AccountSectionTest, TheFeedbackButtonsOpenTheDialogOnTheirTopic)
{
    make(1000);
    signIn(QStringLiteral("u1"), QStringLiteral("Ada"), QStringLiteral("ada"));
    page->select(S::help);
    for (const char* topic : {"bug", "idea"}) {
        SCOPED_TRACE(topic);
        // "bug" maps to feedbackBug and "idea" to feedbackIdea.
        const QString name = QStringLiteral("feedback")
            + (QLatin1String(topic) == QLatin1String("bug") ? QStringLiteral("Bug") : QStringLiteral("Idea"));
        click(find<QPushButton>(S::help, name));
        FeedbackDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = qobject_cast<FeedbackDialog*>(overlay())) != nullptr; }));
        EXPECT_EQ(dialog->state().topic, QString::fromLatin1(topic));
        // The signed-in account fills the contact fields.
        EXPECT_EQ(dialog->state().name, QStringLiteral("Ada"));
        // Dismisses the dialog and waits until no overlay is left before the next topic.
        EXPECT_TRUE(Overlays::dismissTop(window.get()));
        ASSERT_TRUE(spinUntil([&] { return overlay() == nullptr; }));
    }
}

} // namespace
