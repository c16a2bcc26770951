#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QWidget>
#include <memory>

#include "services/accounts/AccountsFixture.h"
#include "screens/accounts/AccountScreen.h"
#include "screens/admin/AdminScreen.h"
#include "services/locale/L.h"
#include "support/RouteLog.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageStack.h"

namespace tavix::test {

// A shown window with a page stack over the accounts fixture (a fake hosted service and the real
// secret service): account pages are pushed as the settings push them.
class AccountScreensTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        qputenv("TZ", "UTC");
        accounts = std::make_unique<AccountService>(homeStore());
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        stack = new PageStack(window.get());
        stack->setGeometry(0, 0, 1000, 800);
        stack->setFirst(new QWidget, QStringLiteral("first"));
        routes.stack = stack;
        routes.make = [this](const Route& route) -> QWidget* {
            return route.name() == Route::admin().name() ? new AdminScreen(accounts.get()) : nullptr;
        };
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        spinUntil([] { return false; }, 50);
        accounts.reset();
        AccountsTest::TearDown();
    }

    // Pushes the account page; `closed` resolves when it leaves.
    AccountScreen* push(bool add = false)
    {
        auto* page = new AccountScreen(accounts.get(), routes, add);
        closed = stack->push(QStringLiteral("account"), page);
        settle();
        return page;
    }

    // Signs the fake's user in by its e-mail address (users without a user name too).
    void signInByEmail(const QString& id)
    {
        const FakeUser* user = hosted->user(id);
        ASSERT_TRUE(user);
        QSignalSpy notified(accounts.get(), &AccountService::changed);
        const AuthStep step = await(accounts->login(user->email, user->password));
        ASSERT_TRUE(step.user.has_value());
        // The notification follows the secure-store write.
        ASSERT_TRUE(spinUntil([&] { return notified.count() > 0; }));
    }

    static void settle(int ms = 30)
    {
        spinUntil([] { return false; }, ms);
    }

    QString message() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    // Takes the showing message away, so the next one can be told from it.
    void clearMessage() const { delete MessageBar::current(window.get()); }
    bool waitForMessage(const QString& text) const
    {
        return spinUntil([&] { return message() == text; });
    }
    static QString en(TextKey key, const L::Params& params = {})
    {
        return L::byCode(QStringLiteral("en"), key, params);
    }

    // The decoded body of the last request to an API path.
    QJsonObject lastBody(const QString& apiPath) const
    {
        const QList<PeerRequest> requests = hosted->requestsTo(apiPath);
        return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
    }

    template <typename T>
    T* topChild(const char* name) const
    {
        QWidget* top = Overlays::topContent(window.get());
        return top ? top->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        button->click();
    }

    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    // The pages the account pages ask for, pushed on `stack`.
    RouteLog routes;
    Completion closed;
};

} // namespace tavix::test
