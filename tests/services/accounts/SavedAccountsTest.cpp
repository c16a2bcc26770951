/*
 * Drives AccountService against a fake hosted service and the shared home PreferencesStore. It
 * checks how saved accounts load, how they move from plain preferences into the secret store, and
 * how they switch and sign out. It also checks that trusted-device tokens are kept. Every test
 * builds its services over the same homeStore(), so a second service reads exactly what the first
 * one wrote, as a later process would. Helpers seed the secret entry directly, capture Qt log
 * output, search the home directory for leaked secrets, and wrap the secret backend so that writes
 * can be delayed and the order of overlapping saves checked.
 */
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include "AccountsFixture.h"
#include "services/store/PreferencesStore.h"

using namespace tavix::test;

namespace {
nlohmann::ordered_json storedAccount(const QString& id, const QString& token)
{
    return SavedAccount{AppUser{id, QStringLiteral("Name ") + id, id + QStringLiteral("@example.com")}, token}.toJson();
}

// The list is a function-local static because the message handler is a plain function with no
// captures; this is the only place it can append to that the test can read afterwards.
QStringList& consoleLines()
{
    static QStringList lines;
    return lines;
}

// Records the text of every message whatever its type, and prints nothing, so the test sees
// exactly what would have reached the console.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    consoleLines().append(message);
}

// Walks every file under root, hidden and system files included, through all subdirectories. It
// reports whether any file's raw bytes contain the UTF-8 form of secret. A file that fails to open
// is skipped rather than counted.
bool foundUnder(const QString& root, const QString& secret)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
            return true;
    }
    return false;
}

// A protected store whose writes take as long as the test says, one delay per write.
class SlowBackend : public SecretBackend {
public:
    explicit SlowBackend(std::shared_ptr<SecretBackend> inner) : m_inner(std::move(inner)) {}
    // Delays for the coming writes, in order: each write takes the first one off, and once the
    // list is empty writes wait zero milliseconds.
    QList<int> delaysMs;

    // Reads pass straight to the wrapped backend with no delay.
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        auto reading = m_inner->read(name);
        co_return co_await std::move(reading);
    }
    QCoro::Task<void> write(QString name, QString value) override
    {
        const int delay = delaysMs.isEmpty() ? 0 : delaysMs.takeFirst();
        // The timer lives in the coroutine frame, so awaiting it yields to the event loop instead
        // of blocking. The value reaches the wrapped backend only after the delay, so a longer
        // delay makes this write land later than a write started after it.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
        auto writing = m_inner->write(name, value);
        co_await std::move(writing);
    }

private:
    std::shared_ptr<SecretBackend> m_inner;
};
} // namespace

class SavedAccountsTest : public AccountsTest {
protected:
    PreferencesStore& prefs() { return homeStore(); }
    // Writes the given JSON straight into the secret entry the service loads from, bypassing
    // AccountService, so a test can start from any stored content, broken records included.
    void store(const nlohmann::ordered_json& accounts)
    {
        await(homeStore().secrets().write("accounts_secure", JsonText::toJsonText(accounts)));
    }
};

TEST_F(SavedAccountsTest, LoadPicksTheActiveAccountAndSkipsBrokenRecords)
{
    // Three records, with an empty user object in the middle one; only the two well-formed records
    // may survive loading.
    nlohmann::ordered_json list = nlohmann::ordered_json::array({storedAccount("a", "ta"),
        nlohmann::ordered_json::object({{"user", nlohmann::ordered_json::object()}}), storedAccount("b", "tb")});
    store(list);
    // The active id names no saved account, so load has to fall back; the expectations show it
    // picks the first record, "a".
    prefs().setString(QStringLiteral("accounts_active"), QStringLiteral("gone"));
    AccountService accounts{homeStore()};
    // Counts changed signals, and a single load must emit exactly one.
    QSignalSpy notified(&accounts, &AccountService::changed);
    await(accounts.load());
    EXPECT_EQ(notified.count(), 1);
    ASSERT_EQ(accounts.accounts().size(), 2);
    EXPECT_EQ(accounts.active()->user.id, QStringLiteral("a"));
    // The choice is not written back until the next save.
    EXPECT_EQ(prefs().getString(QStringLiteral("accounts_active")), QStringLiteral("gone"));

    // Unknown tokens: the start-up refreshes find no session and forget both accounts.
    ASSERT_TRUE(spinUntil([&] { return !prefs().contains(QStringLiteral("accounts_active")); }));
    EXPECT_TRUE(accounts.accounts().isEmpty());
    EXPECT_FALSE(accounts.active());

    // Text that is no JSON at all loads nothing and does not fail.
    await(homeStore().secrets().write(QStringLiteral("accounts_secure"), QStringLiteral("not json")));
    // A fresh service over the same store, reading the non-JSON text just written.
    AccountService again{homeStore()};
    await(again.load());
    EXPECT_TRUE(again.accounts().isEmpty());
    EXPECT_FALSE(again.active());
}

TEST_F(SavedAccountsTest, LegacyPreferencesMoveIntoTheSecureStore)
{
    hosted->addUser("a", "Ann", "ann@example.com", "ann", "pw");
    const QString token = hosted->openSession("a");
    // The token comes from a real session on the fake service, so the start-up refresh succeeds
    // and the account is kept rather than forgotten.
    prefs().setString("accounts_v2", JsonText::toJsonText(nlohmann::ordered_json::array({storedAccount("a", token)})));
    // The old device map is keyed by user id. It includes "z", an id with no saved account, and
    // the expectations show that this entry is carried over too.
    prefs().setString("accounts_trusted_devices", "{\"a\":\"dev-a\",\"z\":\"dev-z\"}");
    AccountService accounts{homeStore()};
    await(accounts.load());
    ASSERT_EQ(accounts.accounts().size(), 1);
    EXPECT_EQ(accounts.token(), token);
    EXPECT_EQ(accounts.deviceTokens(),
        (QList<std::pair<QString, QString>>{
            {QStringLiteral("a"), QStringLiteral("dev-a")}, {QStringLiteral("z"), QStringLiteral("dev-z")}}));
    // Both old keys are removed after the move, and the two secret entries now hold the token and
    // the device values.
    EXPECT_FALSE(prefs().contains(QStringLiteral("accounts_v2")));
    EXPECT_FALSE(prefs().contains(QStringLiteral("accounts_trusted_devices")));
    EXPECT_TRUE(inKeyring(QStringLiteral("accounts_secure"))->contains(token));
    EXPECT_TRUE(inKeyring(QStringLiteral("devices_secure"))->contains(QStringLiteral("dev-z")));
    // The refresh brings the service's current record.
    ASSERT_TRUE(spinUntil([&] { return accounts.user()->name == QStringLiteral("Ann"); }));
}

TEST_F(SavedAccountsTest, RemovalAndSwitchingRules)
{
    AccountService accounts{homeStore()};
    signIn(accounts, QStringLiteral("a"));
    signIn(accounts, QStringLiteral("b"));
    // The last account signed in becomes the active one.
    signIn(accounts, QStringLiteral("c"));
    EXPECT_EQ(accounts.active()->user.id, QStringLiteral("c"));

    // Switching to the account that is already active, or to an unknown id, changes nothing and
    // emits no signal. Only a real switch emits, and it also saves the active id in preferences.
    QSignalSpy notified(&accounts, &AccountService::changed);
    await(accounts.switchTo(QStringLiteral("c")));
    await(accounts.switchTo(QStringLiteral("nobody")));
    EXPECT_EQ(notified.count(), 0);
    await(accounts.switchTo(QStringLiteral("b")));
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(prefs().getString(QStringLiteral("accounts_active")), QStringLiteral("b"));

    // Signing out an id that is not saved sends nothing.
    const auto before = hosted->peer().requestCount();
    // The fake peer's request count is compared before and after the call, which shows that no
    // sign-out request is sent for an unknown id.
    await(accounts.logout(QString(QStringLiteral("nobody"))));
    EXPECT_EQ(hosted->peer().requestCount(), before);

    // The active one goes: the first remaining becomes active.
    await(accounts.logout());
    // The active account was "b". With "a" and "c" left, the first in saved order, "a", takes
    // over.
    EXPECT_EQ(accounts.active()->user.id, QStringLiteral("a"));
    // The service cannot be reached: signed out all the same.
    qputenv("TAVIX_ENDPOINT_HOSTED_SERVICE", "http://127.0.0.1:9/music");
    // Re-reads the endpoint settings after the environment change, so the next sign-outs find no
    // service to answer them and must still remove the accounts locally.
    Endpoints::reloadForTesting();
    await(accounts.logout(QString(QStringLiteral("c"))));
    await(accounts.logout());
    EXPECT_TRUE(accounts.accounts().isEmpty());
    EXPECT_FALSE(accounts.active());
    // With the list empty, the active key is deleted and the secret entry holds an empty JSON
    // array rather than being removed.
    EXPECT_FALSE(prefs().contains(QStringLiteral("accounts_active")));
    EXPECT_EQ(inKeyring(QStringLiteral("accounts_secure")), QStringLiteral("[]"));
}

TEST_F(SavedAccountsTest, ATrustedDeviceSurvivesSignOutAndSkipsTheCodeNextTime)
{
    FakeUser& ann = hosted->addUser(QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("ann@example.com"),
        QStringLiteral("ann"), QStringLiteral("pw"));
    // Forces a second step: login returns a challenge instead of a user, and nothing is saved
    // until verify succeeds.
    ann.needsCode = true;
    AccountService accounts{homeStore()};
    const AuthStep first = await(accounts.login(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    ASSERT_TRUE(first.challenge);
    EXPECT_FALSE(first.user);
    // The challenge shows the email masked, keeping only the first letter of the local part.
    EXPECT_EQ(first.email, QStringLiteral("a***@example.com"));
    EXPECT_TRUE(accounts.accounts().isEmpty());
    // The code is passed with spaces around it, and the expectations show that verify accepts it.
    // The final true asks for the device to be trusted, after which the fake service holds exactly
    // one device token for this user.
    const AppUser user = await(accounts.verify(*first.challenge, QStringLiteral(" 123456 "), true));
    EXPECT_EQ(user.id, QStringLiteral("a"));
    ASSERT_EQ(hosted->deviceTokensOf(QStringLiteral("a")).size(), 1);
    const QString device = hosted->deviceTokensOf(QStringLiteral("a"))[0];
    EXPECT_EQ(accounts.deviceTokens(), (QList<std::pair<QString, QString>>{{QStringLiteral("a"), device}}));

    // Signing out drops the account but keeps its device token.
    await(accounts.logout());
    EXPECT_FALSE(accounts.active());
    EXPECT_EQ(accounts.deviceTokens().size(), 1);

    QSignalSpy notified(&accounts, &AccountService::changed);
    // This time the sign-in is by username. The login body sends the saved device token under
    // "devices", and the service answers with a user directly, without asking for a code.
    const AuthStep again = await(accounts.login(QStringLiteral("ann"), QStringLiteral("pw")));
    ASSERT_TRUE(again.user);
    EXPECT_EQ(QJsonDocument::fromJson(hosted->requestsTo(QStringLiteral("/api/login")).last().body)
                  .object()
                  .value(QStringLiteral("devices")),
        QJsonArray{device});
    // The list changes at once; the notification follows the write.
    EXPECT_EQ(accounts.active()->user.id, QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return notified.count() == 1; }));

    // A new process finds the device token again.
    AccountService later{homeStore()};
    // A second service over the same store stands in for a restart.
    await(later.load());
    EXPECT_EQ(later.deviceTokens(), accounts.deviceTokens());

    // Changing the password ends the trust.
    await(accounts.changePassword(QStringLiteral("pw"), QStringLiteral("pw2")));
    // A password change clears the device tokens both in memory and in the secret entry, which
    // becomes an empty JSON object.
    EXPECT_TRUE(accounts.deviceTokens().isEmpty());
    EXPECT_EQ(inKeyring(QStringLiteral("devices_secure")), QStringLiteral("{}"));
}

TEST_F(SavedAccountsTest, NoTokenOrPasswordReachesAFileOrTheConsole)
{
    // Cleared first because the list is a static shared by every test in the process.
    consoleLines().clear();
    // The previous handler is kept so it can be restored before the checks, leaving log handling
    // for later tests as it was.
    const auto previous = qInstallMessageHandler(captureMessages);
    QString token;
    {
        // Both services live inside this block, so they are destroyed before the store is closed
        // and its files are searched.
        AccountService accounts{homeStore()};
        token = signIn(accounts, QStringLiteral("ann")).token;
        // A second service loads what the first saved. Its start-up refresh sends one request to
        // /api/me, and the test waits for that request before signing out.
        AccountService restarted{homeStore()};
        await(restarted.load());
        ASSERT_TRUE(spinUntil([&] { return hosted->requestsTo(QStringLiteral("/api/me")).size() == 1; }));
        // Lets queued events from the refresh run before the sign-out.
        QCoreApplication::processEvents();
        await(restarted.logout());
    }
    qInstallMessageHandler(previous);
    closeHomeStore();
    // Neither the session token nor the password text may appear in any file under the home
    // directory or in any captured log line.
    EXPECT_FALSE(foundUnder(homePath(), token));
    EXPECT_FALSE(foundUnder(homePath(), QStringLiteral("pw-ann")));
    for (const QString& line : consoleLines()) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("pw-ann"))) << line.toStdString();
    }
}

TEST_F(SavedAccountsTest, ARefreshAfterSignOutDoesNotBringTheAccountBack)
{
    hosted->addUser("a", "Ann", "ann@example.com", "ann", "pw");
    store(nlohmann::ordered_json::array({storedAccount("a", hosted->openSession("a"))}));
    // The fake service holds back the head of its /api/me answer for 400 ms, so the refresh
    // started by load is still waiting for its answer when the sign-out happens.
    hosted->route("GET", "/api/me").delayHead(400);
    AccountService accounts{homeStore()};
    await(accounts.load());
    // Waits until the refresh request has actually reached the fake service.
    ASSERT_TRUE(hosted->peer().waitForRequests(1));
    // Signed out while the refresh is on its way (the sign-out itself is answered at once).
    await(accounts.logout());
    EXPECT_TRUE(accounts.accounts().isEmpty());
    // Two requests in all are expected: the refresh and the sign-out.
    ASSERT_TRUE(spinUntil([&] {
        return hosted->requestsTo(QStringLiteral("/api/me")).size() == 1 && hosted->peer().requestCount() == 2;
    }));
    // Waits 600 ms, longer than the 400 ms hold-back, so the late refresh answer has arrived and
    // been handled before the final check.
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(600);
    spinUntil([&] { return !settle.isActive(); });
    EXPECT_TRUE(accounts.accounts().isEmpty());
}

TEST_F(SavedAccountsTest, SecureStoreWritesGoOneAtATime)
{
    // Wraps the real keychain backend in SlowBackend, so the test decides how long each
    // secure-store write takes.
    auto slow = std::make_shared<SlowBackend>(std::make_shared<KeychainBackend>(keyringService));
    homeStore().secrets().setBackend(slow);
    AccountService accounts{homeStore()};
    signIn(accounts, QStringLiteral("a"));
    signIn(accounts, QStringLiteral("b"));
    // The first write is slow, the second quick: the second must still land last.
    slow->delaysMs = {400, 0};
    // Both calls start before either is awaited, so their saves overlap: the switch's write waits
    // 400 ms and the sign-out's write waits none.
    auto switching = accounts.switchTo(QStringLiteral("a"));
    auto signingOut = accounts.logout(QString(QStringLiteral("a")));
    await(std::move(switching));
    await(std::move(signingOut));
    // The stored list must be the one written after "a" was removed, with only "b" left. Had the
    // slow write landed last, the switch's list with both accounts would remain.
    const auto stored = QJsonDocument::fromJson(inKeyring(QStringLiteral("accounts_secure"))->toUtf8()).array();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(
        stored[0].toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("id")), QStringLiteral("b"));
    // The active id also ends at "b", the only account left after "a" signs out.
    EXPECT_EQ(prefs().getString(QStringLiteral("accounts_active")), QStringLiteral("b"));
}
