#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

#include "fakes/FakeHostedService.h"
#include "services/accounts/AccountService.h"
#include "services/net/Endpoints.h"
#include "services/store/KeychainBackend.h"
#include "services/store/SecureStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

namespace tavix::test {

// A temporary home, a fake hosted service and the real secret service of scripts/test's private
// D-Bus session (under a service name of each test's own).
class AccountsTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("TAVIX_KEYRING_HOME"))
            << "no private secret service: run the tests through scripts/test";
        ASSERT_TRUE(QDBusConnection::sessionBus()
                        .interface()
                        ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                        .value());
        keyringService = QStringLiteral("Tavix Music test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        homeStore().secrets().setBackend(std::make_shared<KeychainBackend>(keyringService));
        hosted = std::make_unique<FakeHostedService>();
    }

    void TearDown() override
    {
        hosted.reset();
        TempHomeTest::TearDown();
    }

    std::optional<QString> inKeyring(const QString& name) { return await(KeychainBackend(keyringService).read(name)); }

    // A user of the fake service with a signed-in account in `accounts`.
    SavedAccount signIn(AccountService& accounts, const QString& id)
    {
        if (!hosted->user(id)) {
            hosted->addUser(
                id, QStringLiteral("User ") + id, id + QStringLiteral("@example.com"), id, QStringLiteral("pw-") + id);
        }
        QSignalSpy notified(&accounts, &AccountService::changed);
        const AuthStep step = await(accounts.login(id, QStringLiteral("pw-") + id));
        EXPECT_TRUE(step.user.has_value());
        // The secure-store write and the notification follow the sign-in a moment later.
        EXPECT_TRUE(spinUntil([&] { return notified.count() > 0; }));
        return *accounts.active();
    }

    QString keyringService;
    std::unique_ptr<FakeHostedService> hosted;
};

} // namespace tavix::test
