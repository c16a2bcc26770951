// The security card's loading and actions on the account details page.
#include "screens/accounts/AccountDetailsScreen.h"

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/SecurityCard.h"
#include "services/accounts/AccountService.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"

namespace {

QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

QCoro::Task<> AccountDetailsScreen::loadSecurity()
{
    // The guard is taken before the first await. If it no longer holds after the request, the
    // method returns without clearing m_securityLoading or re-rendering, so both stay as they
    // were.
    const PageGuard guard = PageGuard::acrossProfiles(this);
    m_securityLoading = true;
    m_securityCard->render();
    // A failed load, or a null service, still reaches the flag reset below and keeps the previous
    // m_security, which the card then shows again.
    try {
        if (m_accounts) {
            auto loading = m_accounts->security();
            AccountSecurity answer = co_await std::move(loading);
            if (guard)
                m_security = std::move(answer);
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a failed load keeps what is shown");
    }
    if (!guard)
        co_return;
    m_securityLoading = false;
    m_securityCard->render();
}

QCoro::Task<> AccountDetailsScreen::revoke(QString sessionId)
{
    // The service is captured when the run is built. A null one ends the run with the
    // not-signed-in failure before any request is made.
    auto running = run([this, service = m_accounts, sessionId](const PageGuard& guard) -> QCoro::Task<> {
        if (!service)
            throw AccountException(QStringLiteral("err_not_signed_in"));
        auto revoking = service->revokeSession(sessionId);
        co_await std::move(revoking);
        if (!guard)
            co_return;
        // The card reloads inside the same run, so the run ends only once the refreshed list has
        // arrived.
        auto reloading = loadSecurity();
        co_await std::move(reloading);
    });
    co_await std::move(running);
}

QCoro::Task<> AccountDetailsScreen::changeSecurity(SecurityCall call, SecurityMessage message)
{
    // Shared body of the security changes: `call` makes the request and yields a count, `message`
    // turns that count into the snack text, then the card reloads. Example: revokeOthers answering
    // 3 shows revoked_n with count "3".
    auto running = run([this, service = m_accounts, call, message](const PageGuard& guard) -> QCoro::Task<> {
        if (!service)
            throw AccountException(QStringLiteral("err_not_signed_in"));
        auto changing = call(*service);
        const qint64 answer = co_await std::move(changing);
        if (!guard)
            co_return;
        AccountParts::snack(this, message(this, answer));
        auto reloading = loadSecurity();
        co_await std::move(reloading);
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
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto asking = ask(QStringLiteral("change_password"),
        {{QStringLiteral("current_password"), true}, {QStringLiteral("new_password"), true}});
    const std::optional<QStringList> answer = co_await std::move(asking);
    // A cancelled dialog, an answer without exactly two entries, or a guard that no longer holds
    // ends here with no request. The entries come in the order their fields were asked: current
    // password, then new password.
    if (!answer || answer->size() != 2 || !shown)
        co_return;
    auto running = run([this, service = m_accounts, current = answer->at(0), fresh = answer->at(1)](
                           const PageGuard& guard) -> QCoro::Task<> {
        if (!service)
            throw AccountException(QStringLiteral("err_not_signed_in"));
        auto changing = service->changePassword(current, fresh);
        co_await std::move(changing);
        if (!guard)
            co_return;
        AccountParts::snack(this, text(this, Texts::password_changed_ok));
        auto reloading = loadSecurity();
        co_await std::move(reloading);
    });
    co_await std::move(running);
}

QCoro::Task<> AccountDetailsScreen::changeEmail()
{
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto asking =
        ask(QStringLiteral("change_email"), {{QStringLiteral("new_email"), false}, {QStringLiteral("password"), true}});
    const std::optional<QStringList> answer = co_await std::move(asking);
    if (!answer || answer->size() != 2 || !shown)
        co_return;
    // One run to the end: the page stays busy while the code is asked for.
    auto running = run([this, service = m_accounts, email = answer->at(0), password = answer->at(1)](
                           const PageGuard& guard) -> QCoro::Task<> {
        if (!service)
            throw AccountException(QStringLiteral("err_not_signed_in"));
        auto starting = service->startEmailChange(email, password);
        const AuthStep step = co_await std::move(starting);
        if (!guard)
            co_return;
        // The code dialog is awaited inside the same run, only after startEmailChange has answered
        // and the guard still holds.
        auto askingCode = ask(QStringLiteral("verify_title"), {{QStringLiteral("code"), false}});
        const std::optional<QStringList> code = co_await std::move(askingCode);
        // A cancelled or empty code dialog, a guard that no longer holds, or a null service ends
        // the run without confirming the change that was started.
        if (!code || code->isEmpty() || !guard || !service)
            co_return;
        // A step that carries no challenge is confirmed with an empty one.
        auto confirming = service->confirmEmailChange(step.challenge.value_or(QString()), code->at(0));
        co_await std::move(confirming);
        if (!guard)
            co_return;
        AccountParts::snack(this, text(this, Texts::email_changed_ok));
        // Refills the details instead of reloading the security card.
        fill();
    });
    co_await std::move(running);
}
