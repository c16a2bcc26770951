#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include "FlakyBackend.h"
#include "services/accounts/SavedAccount.h"
#include "models/json/JsonText.h"
#include "services/store/KeychainBackend.h"
#include "services/store/SecretParts.h"
#include "services/store/SecureStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::await;

namespace {
QStringList& consoleLines()
{
    static QStringList lines;
    return lines;
}

void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    consoleLines().append(message);
}

// Whether any file below `root` holds `secret` as plain bytes.
bool foundInClear(const QString& root, const QString& secret)
{
    const QByteArray needle = secret.toUtf8();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

const QString kFailWrite = QStringLiteral("SecureStore write failed, using fallback: backend offline");
const QString kFailRead = QStringLiteral("SecureStore read failed, using fallback: backend offline");
} // namespace

// Runs against the real secret service that scripts/test starts in its private D-Bus session.
// Without it the tests fail: they never fall back to the user's own keyring, nor skip.
class SecureStoreTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("TAVIX_KEYRING_HOME"))
            << "no private secret service: run the tests through scripts/test";
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "no D-Bus session";
        ASSERT_TRUE(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value())
            << "gnome-keyring-daemon is not serving the secret service";

        // A service name of its own keeps each test's secrets apart in the shared keyring.
        service = QStringLiteral("Tavix Music test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        keyring = std::make_shared<KeychainBackend>(service);
        flaky = std::make_shared<FlakyBackend>(keyring);
        secrets = std::make_unique<SecureStore>(prefs(), flaky);
        consoleLines().clear();
        previousHandler = qInstallMessageHandler(captureMessages);
    }

    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        secrets.reset();
        TempHomeTest::TearDown();
    }

    // What the protected store itself holds, asked without SecureStore.
    std::optional<QString> inKeyring(const QString& name) { return await(KeychainBackend(service).read(name)); }

    PreferencesStore& prefs() { return homeStore(); }

    QString service;
    std::unique_ptr<SecureStore> secrets;
    std::shared_ptr<KeychainBackend> keyring;
    std::shared_ptr<FlakyBackend> flaky;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(SecureStoreTest, WritesAndReadsThroughTheKeyringNeverInClear)
{
    const QString secret = QStringLiteral("token-") + QUuid::createUuid().toString(QUuid::Id128);
    await(secrets->write(QStringLiteral("accounts_secure"), secret));
    EXPECT_EQ(await(secrets->read(QStringLiteral("accounts_secure"))), secret);
    await(secrets->write(QStringLiteral("accounts_secure"), secret + QStringLiteral("-2")));
    EXPECT_EQ(inKeyring(QStringLiteral("accounts_secure")), secret + QStringLiteral("-2"));

    EXPECT_FALSE(secrets->failed());
    EXPECT_TRUE(consoleLines().isEmpty()) << consoleLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prefs().keys().isEmpty());
    // The keyring's files are encrypted, and nothing landed in the home folder.
    const QString keyringHome = qEnvironmentVariable("TAVIX_KEYRING_HOME");
    EXPECT_FALSE(QDir(keyringHome + QStringLiteral("/data/keyrings")).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(foundInClear(keyringHome, secret));
    EXPECT_FALSE(foundInClear(homePath(), secret));
}

TEST_F(SecureStoreTest, ReadOfAnUnknownNameGivesNoneAndWritesNothing)
{
    EXPECT_EQ(await(secrets->read(QStringLiteral("devices_secure"))), std::nullopt);
    EXPECT_EQ(inKeyring(QStringLiteral("devices_secure")), std::nullopt);
    EXPECT_TRUE(prefs().keys().isEmpty());
    EXPECT_FALSE(secrets->failed());
}

TEST_F(SecureStoreTest, LegacySecureKeyMovesIntoTheKeyring)
{
    prefs().setString(QStringLiteral("secure_devices_secure"), QStringLiteral("{\"d1\":\"t1\"}"));
    EXPECT_EQ(await(secrets->read(QStringLiteral("devices_secure"))), QStringLiteral("{\"d1\":\"t1\"}"));
    EXPECT_EQ(inKeyring(QStringLiteral("devices_secure")), QStringLiteral("{\"d1\":\"t1\"}"));
    EXPECT_FALSE(prefs().contains(QStringLiteral("secure_devices_secure")));
    EXPECT_EQ(await(secrets->read(QStringLiteral("devices_secure"))), QStringLiteral("{\"d1\":\"t1\"}"));
}

TEST_F(SecureStoreTest, ReadOrMigrateMovesThePlainKey)
{
    prefs().setString(QStringLiteral("accounts_v2"), QStringLiteral("[{\"token\":\"t\"}]"));
    EXPECT_EQ(await(secrets->readOrMigrate(QStringLiteral("accounts_secure"), {QStringLiteral("accounts_v2")})),
        QStringLiteral("[{\"token\":\"t\"}]"));
    EXPECT_EQ(inKeyring(QStringLiteral("accounts_secure")), QStringLiteral("[{\"token\":\"t\"}]"));
    EXPECT_FALSE(prefs().contains(QStringLiteral("accounts_v2")));
    // The second call finds it in the keyring.
    EXPECT_EQ(await(secrets->readOrMigrate(QStringLiteral("accounts_secure"), {QStringLiteral("accounts_v2")})),
        QStringLiteral("[{\"token\":\"t\"}]"));
    EXPECT_EQ(await(secrets->readOrMigrate(
                  QStringLiteral("spotify_client_id_secure"), {QStringLiteral("spotify_client_id")})),
        std::nullopt);
}

TEST_F(SecureStoreTest, AfterAFailedWriteTheRunKeepsSecretsInMemory)
{
    flaky->failWrites = true;
    await(secrets->write(QStringLiteral("spotify_client_secret_secure"), QStringLiteral("s1")));
    EXPECT_TRUE(secrets->failed());
    EXPECT_EQ(consoleLines(), QStringList{kFailWrite});

    // The protected store is not asked again in this run, even once it works.
    flaky->failWrites = false;
    const int calls = flaky->calls;
    await(secrets->write(QStringLiteral("spotify_client_secret_secure"), QStringLiteral("s2")));
    EXPECT_EQ(await(secrets->read(QStringLiteral("spotify_client_secret_secure"))), QStringLiteral("s2"));
    EXPECT_EQ(flaky->calls, calls);
    EXPECT_TRUE(prefs().keys().isEmpty());
    EXPECT_EQ(inKeyring(QStringLiteral("spotify_client_secret_secure")), std::nullopt);
    EXPECT_EQ(consoleLines().size(), 1);
}

TEST_F(SecureStoreTest, AFailedReadFallsBackAndLeavesLegacyKeys)
{
    flaky->failReads = true;
    prefs().setString(QStringLiteral("secure_accounts_secure"), QStringLiteral("legacy"));
    EXPECT_EQ(await(secrets->read(QStringLiteral("accounts_secure"))), QStringLiteral("legacy"));
    EXPECT_EQ(consoleLines(), QStringList{kFailRead});
    EXPECT_TRUE(secrets->failed());
    EXPECT_EQ(prefs().getString(QStringLiteral("secure_accounts_secure")), QStringLiteral("legacy"));
    EXPECT_EQ(await(secrets->read(QStringLiteral("devices_secure"))), std::nullopt);
}

// A legacy value leaves the preferences only once it sits in the protected store: when the move
// fails it stays, and the next run moves it.
TEST_F(SecureStoreTest, MigrationKeepsThePlainValueWhenTheWriteFails)
{
    struct Case {
        const char* plainKey;
        bool throughReadOrMigrate;
    };
    for (const Case c : {Case{"secure_spotify_client_id_secure", false}, Case{"spotify_client_id", true}}) {
        SCOPED_TRACE(c.plainKey);
        secrets = std::make_unique<SecureStore>(prefs(), flaky);
        consoleLines().clear();
        prefs().setString(QString::fromUtf8(c.plainKey), QStringLiteral("client-1"));
        const auto readIt = [&] {
            return c.throughReadOrMigrate ? await(secrets->readOrMigrate(
                       QStringLiteral("spotify_client_id_secure"), {QString::fromUtf8(c.plainKey)}))
                                          : await(secrets->read(QStringLiteral("spotify_client_id_secure")));
        };

        flaky->failWrites = true;
        EXPECT_EQ(readIt(), QStringLiteral("client-1"));
        EXPECT_EQ(consoleLines(), QStringList{kFailWrite});
        EXPECT_EQ(prefs().getString(QString::fromUtf8(c.plainKey)), QStringLiteral("client-1"));
        EXPECT_EQ(readIt(), QStringLiteral("client-1")); // still there, still left in place
        EXPECT_EQ(prefs().getString(QString::fromUtf8(c.plainKey)), QStringLiteral("client-1"));
        EXPECT_EQ(inKeyring(QStringLiteral("spotify_client_id_secure")), std::nullopt);

        // Next run, the store works again.
        secrets = std::make_unique<SecureStore>(prefs(), flaky);
        flaky->failWrites = false;
        EXPECT_EQ(readIt(), QStringLiteral("client-1"));
        EXPECT_FALSE(prefs().contains(QString::fromUtf8(c.plainKey)));
        EXPECT_EQ(inKeyring(QStringLiteral("spotify_client_id_secure")), QStringLiteral("client-1"));
        service = QStringLiteral("Tavix Music test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        keyring = std::make_shared<KeychainBackend>(service);
        flaky = std::make_shared<FlakyBackend>(keyring);
    }
}

namespace {
// The saved accounts as the account service stores them: a full user record and a long token each.
QString savedAccounts(int count)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("user-%1-").arg(i) + QUuid::createUuid().toString(QUuid::WithoutBraces);
        AppUser user{id, QStringLiteral("Çağrı Öztürk %1").arg(i), QStringLiteral("user%1@example.com").arg(i),
            QStringLiteral("cagri_%1").arg(i), QStringLiteral("male"), QStringLiteral("1990-04-0%1").arg(i % 9 + 1),
            QStringLiteral("TR"), {{QStringLiteral("showLikes"), true}, {QStringLiteral("showStats"), false}},
            QStringLiteral("user"), i % 2 == 0};
        QString token = QStringLiteral("sess_");
        while (token.size() < 200)
            token += QUuid::createUuid().toString(QUuid::Id128);
        list.push_back(SavedAccount{user, token}.toJson());
    }
    return JsonText::toJsonText(list);
}
} // namespace

// Windows' credential store takes at most 2,560 bytes an entry: a longer value goes in parts,
// reads back whole in a later run, and a shorter one after it leaves no stale part behind.
TEST_F(SecureStoreTest, AValueTooLongForOneEntryIsKeptInPartsAndReadsBackWhole)
{
    flaky->refuseOverBytes = SecretParts::maxEntryBytes;
    const QString name = QStringLiteral("accounts_secure");
    QMap<int, QString> values;
    for (int count : {1, 3, 6})
        values.insert(count, savedAccounts(count));
    RecordProperty("bytes_1_3_6",
        QStringLiteral("%1 %2 %3")
            .arg(values[1].toUtf8().size())
            .arg(values[3].toUtf8().size())
            .arg(values[6].toUtf8().size())
            .toStdString());
    ASSERT_GT(values[6].toUtf8().size(), SecretParts::maxEntryBytes);
    // A value that only starts as an index does is a value too.
    const QString lookalike = QStringLiteral("tavix-secret-parts/1 0 1 ") + QString(64, QLatin1Char('a'));

    for (const QString& value : {values[6], values[3], values[6], lookalike, values[1]}) {
        await(secrets->write(name, value));
        EXPECT_FALSE(secrets->failed()) << consoleLines().join(QLatin1Char('\n')).toStdString();
        // A later run reads it whole.
        SecureStore later(prefs(), flaky);
        EXPECT_EQ(await(later.read(name)), value);
    }
    // The last value fits: it stands whole under its name, as values always did, and the parts
    // of the long ones before it hold nothing any more.
    EXPECT_EQ(inKeyring(name), values[1]);
    for (int generation : {0, 1}) {
        for (int i = 0; i < 4; ++i) {
            const auto part = inKeyring(SecretParts::partName(name, generation, i));
            EXPECT_TRUE(!part || part->isEmpty()) << generation << "." << i;
        }
    }
    EXPECT_FALSE(secrets->failed());
}

// Parts that do not add up to the index's digest are a failure of the store, not a value.
TEST_F(SecureStoreTest, PartsThatDoNotMatchTheirIndexAreAFailedRead)
{
    flaky->refuseOverBytes = SecretParts::maxEntryBytes;
    const QString name = QStringLiteral("accounts_secure");
    await(secrets->write(name, savedAccounts(6)));
    ASSERT_FALSE(secrets->failed());
    const auto index = SecretParts::parseIndex(inKeyring(name).value_or(QString()));
    ASSERT_TRUE(index.has_value());
    await(keyring->write(SecretParts::partName(name, index->generation, 1), QStringLiteral("changed")));

    SecureStore later(prefs(), flaky);
    EXPECT_EQ(await(later.read(name)), std::nullopt);
    EXPECT_TRUE(later.failed());
}
