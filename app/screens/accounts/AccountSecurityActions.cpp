// The security card's loading and actions on the account details page.
#include "screens/accounts/AccountDetailsScreen.h"

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/SecurityCard.h"
#include "services/accounts/AccountService.h"
#include "services/locale/L.h"

namespace {

QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

QCoro::Task<> AccountDetailsScreen::loadSecurity()
{
    QPointer<QWidget> self(this);
    m_securityLoading = true;
    m_securityCard->render();
    try {
        if (m_accounts) {
            auto loading = m_accounts->security();
            AccountSecurity answer = co_await std::move(loading);
            if (AccountParts::shown(self))
                m_security = std::move(answer);
        }
    } catch (...) {
        // A failed load keeps what is shown.
    }
    if (!AccountParts::shown(self))
        co_return;
    m_securityLoading = false;
    m_securityCard->render();
}

QCoro::Task<> AccountDetailsScreen::revoke(QString sessionId)
{
    QPointer<AccountService> accounts = m_accounts;
    auto running = run([this, accounts, sessionId]() -> QCoro::Task<> {
        return [](AccountDetailsScreen* page, QPointer<QWidget> guard, QPointer<AccountService> service,
                   QString id) -> QCoro::Task<> {
            if (!service)
                throw AccountException(QStringLiteral("err_not_signed_in"));
            auto revoking = service->revokeSession(id);
            co_await std::move(revoking);
            if (!AccountParts::shown(guard))
                co_return;
            auto reloading = page->loadSecurity();
            co_await std::move(reloading);
        }(this, QPointer<QWidget>(this), accounts, sessionId);
    });
    co_await std::move(running);
}

QCoro::Task<> AccountDetailsScreen::changeSecurity(SecurityCall call, SecurityMessage message)
{
    QPointer<AccountService> accounts = m_accounts;
    auto running = run([this, accounts, call, message]() -> QCoro::Task<> {
        return [](AccountDetailsScreen* page, QPointer<QWidget> guard, QPointer<AccountService> service,
                   SecurityCall securityCall, SecurityMessage securityMessage) -> QCoro::Task<> {
            if (!service)
                throw AccountException(QStringLiteral("err_not_signed_in"));
            auto changing = securityCall(*service);
            const qint64 answer = co_await std::move(changing);
            if (!AccountParts::shown(guard))
                co_return;
            AccountParts::snack(page, securityMessage(page, answer));
            auto reloading = page->loadSecurity();
            co_await std::move(reloading);
        }(this, QPointer<QWidget>(this), accounts, call, message);
    });
    co_await std::move(running);
}

QCoro::Task<> AccountDetailsScreen::revokeOthers()
{
    return changeSecurity([](AccountService& service) { return service.revokeOtherSessions(); },
        [](const QObject* page, qint64 count) {
            return text(page, Texts::revoked_n, {{QStringLiteral("count"), QString::number(count)}});
        });
}

QCoro::Task<> AccountDetailsScreen::clearTrusted()
{
    return changeSecurity(
        [](AccountService& service) -> QCoro::Task<qint64> {
            auto clearing = service.clearTrustedDevices();
            co_await std::move(clearing);
            co_return 0;
        },
        [](const QObject* page, qint64) { return text(page, Texts::trusted_cleared); });
}

QCoro::Task<> AccountDetailsScreen::changePassword()
{
    QPointer<QWidget> self(this);
    auto asking = ask(QStringLiteral("change_password"),
        {{QStringLiteral("current_password"), true}, {QStringLiteral("new_password"), true}});
    const std::optional<QStringList> answer = co_await std::move(asking);
    if (!answer || answer->size() != 2 || !AccountParts::shown(self))
        co_return;
    QPointer<AccountService> accounts = m_accounts;
    const QString current = answer->at(0);
    const QString fresh = answer->at(1);
    auto running = run([this, accounts, current, fresh]() -> QCoro::Task<> {
        return [](AccountDetailsScreen* page, QPointer<QWidget> guard, QPointer<AccountService> service, QString was,
                   QString now) -> QCoro::Task<> {
            if (!service)
                throw AccountException(QStringLiteral("err_not_signed_in"));
            auto changing = service->changePassword(was, now);
            co_await std::move(changing);
            if (!AccountParts::shown(guard))
                co_return;
            AccountParts::snack(page, text(page, Texts::password_changed_ok));
            auto reloading = page->loadSecurity();
            co_await std::move(reloading);
        }(this, QPointer<QWidget>(this), accounts, current, fresh);
    });
    co_await std::move(running);
}

QCoro::Task<> AccountDetailsScreen::changeEmail()
{
    QPointer<QWidget> self(this);
    auto asking =
        ask(QStringLiteral("change_email"), {{QStringLiteral("new_email"), false}, {QStringLiteral("password"), true}});
    const std::optional<QStringList> answer = co_await std::move(asking);
    if (!answer || answer->size() != 2 || !AccountParts::shown(self))
        co_return;
    QPointer<AccountService> accounts = m_accounts;
    const QString address = answer->at(0);
    const QString password = answer->at(1);
    // One run to the end: the page stays busy while the code is asked for.
    auto running = run([this, accounts, address, password]() -> QCoro::Task<> {
        return [](AccountDetailsScreen* page, QPointer<QWidget> guard, QPointer<AccountService> service, QString email,
                   QString secret) -> QCoro::Task<> {
            if (!service)
                throw AccountException(QStringLiteral("err_not_signed_in"));
            auto starting = service->startEmailChange(email, secret);
            const AuthStep step = co_await std::move(starting);
            if (!AccountParts::shown(guard))
                co_return;
            auto askingCode = page->ask(QStringLiteral("verify_title"), {{QStringLiteral("code"), false}});
            const std::optional<QStringList> code = co_await std::move(askingCode);
            if (!code || code->isEmpty() || !AccountParts::shown(guard) || !service)
                co_return;
            auto confirming = service->confirmEmailChange(step.challenge.value_or(QString()), code->at(0));
            co_await std::move(confirming);
            if (!AccountParts::shown(guard))
                co_return;
            AccountParts::snack(page, text(page, Texts::email_changed_ok));
            page->fill();
        }(this, QPointer<QWidget>(this), accounts, address, password);
    });
    co_await std::move(running);
}
