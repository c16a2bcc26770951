// Sign-in, registration and the operations on the active account.
#include "services/accounts/AccountService.h"

#include <QPointer>

#include "models/json/JsonRead.h"

namespace {
const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");

// The result is none for any non-string, an absent member included.
std::optional<QString> optionalText(const nlohmann::ordered_json& value)
{
    return value.is_string() ? std::optional<QString>(JsonText::text(value)) : std::nullopt;
}

// A number with its fraction dropped, or the fallback.
qint64 wholeNumber(const nlohmann::ordered_json& value, qint64 fallback)
{
    return JsonRead::truncatedNumber(JsonText::toQt(value)).value_or(fallback);
}
} // namespace

QCoro::Task<nlohmann::ordered_json> AccountService::postSignIn(QString path, nlohmann::ordered_json body)
{
    // self tells whether the service was destroyed during the await. If it was, err_network is
    // thrown instead of handing back an answer that the caller would apply to a dead service. No
    // token is passed, since signing in has none yet.
    QPointer<AccountService> self(this);
    auto request = call(kPost, path, std::move(body), std::nullopt);
    nlohmann::ordered_json answer = co_await std::move(request);
    if (!self)
        throw AccountException(QStringLiteral("err_network"));
    co_return answer;
}

QCoro::Task<AuthStep> AccountService::login(QString login, QString password)
{
    // The values of m_deviceTokens are sent with the login, so two remembered devices give a
    // two-element array.
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const auto& entry : m_deviceTokens)
        devices.push_back(entry.second);
    nlohmann::ordered_json body = nlohmann::ordered_json::object({
        {QStringLiteral("login"), login.trimmed()},
        {QStringLiteral("password"), password},
        {QStringLiteral("remember"), true},
        {QStringLiteral("devices"), devices},
    });
    auto request = postSignIn(QStringLiteral("/api/login"), std::move(body));
    const nlohmann::ordered_json answer = co_await std::move(request);
    // step decides between a code challenge and a finished sign-in, and it records the account in
    // the second case.
    co_return step(answer);
}

QCoro::Task<AuthStep> AccountService::registerAccount(QString name, QString username, QString email, QString password)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object({
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("username"), username.trimmed()},
        {QStringLiteral("email"), email.trimmed()},
        {QStringLiteral("password"), password},
    });
    auto request = postSignIn(QStringLiteral("/api/register"), std::move(body));
    const nlohmann::ordered_json answer = co_await std::move(request);
    // Registration answers also go through step, so registration can end in a code challenge as
    // well.
    co_return step(answer);
}

QCoro::Task<AppUser> AccountService::verify(QString challenge, QString code, bool trust)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object({
        {QStringLiteral("challenge"), challenge},
        {QStringLiteral("code"), code.trimmed()},
        {QStringLiteral("remember"), true},
        {QStringLiteral("trust"), trust},
    });
    QPointer<AccountService> self(this);
    auto request = postSignIn(QStringLiteral("/api/verify"), std::move(body));
    const nlohmann::ordered_json answer = co_await std::move(request);
    // userFrom and the token check both throw before anything is stored, so a broken answer
    // changes no device token or account.
    const AppUser user = userFrom(answer);
    const nlohmann::ordered_json token = JsonText::member(answer, "token");
    if (!token.is_string())
        throw JsonFormatError("the code answer has no token");
    const nlohmann::ordered_json deviceToken = JsonText::member(answer, "deviceToken");
    // The device token is stored and saved first; if the service is destroyed meanwhile, the user
    // is returned without recording the account.
    if (deviceToken.is_string()) {
        setDeviceToken(user.id, JsonText::text(deviceToken));
        auto savingDevices = saveDevices();
        co_await std::move(savingDevices);
        if (!self)
            co_return user;
    }
    // The verified user is recorded with the session token from this answer.
    auto recording = upsert(SavedAccount{user, JsonText::text(token)}, true);
    co_await std::move(recording);
    co_return user;
}

QCoro::Task<std::optional<QString>> AccountService::resendCode(QString challenge)
{
    auto request = call(kPost, QStringLiteral("/api/verify/resend"),
        nlohmann::ordered_json::object({{QStringLiteral("challenge"), challenge}}), std::nullopt);
    const nlohmann::ordered_json answer = co_await std::move(request);
    // The result is the answer's "email" when it is a string, else none; no token is sent.
    co_return optionalText(JsonText::member(answer, "email"));
}

QCoro::Task<QString> AccountService::forgotPassword(QString email)
{
    auto request = call(kPost, QStringLiteral("/api/forgot"),
        nlohmann::ordered_json::object({{QStringLiteral("email"), email.trimmed()}}), std::nullopt);
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return JsonText::text(JsonText::member(answer, "message"));
}

QCoro::Task<AccountSecurity> AccountService::security()
{
    auto request = authed(kGet, QStringLiteral("/api/me/security"));
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return AccountSecurity::fromJson(JsonText::toQt(answer).toObject());
}

QCoro::Task<> AccountService::clearTrustedDevices()
{
    QPointer<AccountService> self(this);
    // The device is forgotten locally only after the service has cleared its trusted devices, and
    // not at all if the service object was destroyed during the request.
    auto request = authed(kPost, QStringLiteral("/api/me/trusted/clear"), nlohmann::ordered_json::object());
    co_await std::move(request);
    if (!self)
        co_return;
    auto forgetting = forgetActiveDevice();
    co_await std::move(forgetting);
}

QCoro::Task<qint64> AccountService::revokeOtherSessions()
{
    auto request = authed(kPost, QStringLiteral("/api/me/sessions/revoke"),
        nlohmann::ordered_json::object({{QStringLiteral("others"), true}}));
    const nlohmann::ordered_json answer = co_await std::move(request);
    // The result is the count of revoked sessions; a missing or non-numeric "revoked" reads as 0.
    co_return wholeNumber(JsonText::member(answer, "revoked"), 0);
}

QCoro::Task<> AccountService::revokeSession(QString id)
{
    auto request = authed(
        kPost, QStringLiteral("/api/me/sessions/revoke"), nlohmann::ordered_json::object({{QStringLiteral("id"), id}}));
    co_await std::move(request);
}

QCoro::Task<AuthStep> AccountService::startEmailChange(QString email, QString password)
{
    auto request = authed(kPost, QStringLiteral("/api/me/email"),
        nlohmann::ordered_json::object({
            {QStringLiteral("email"), email.trimmed()},
            {QStringLiteral("password"), password},
        }));
    const nlohmann::ordered_json answer = co_await std::move(request);
    const nlohmann::ordered_json challenge = JsonText::member(answer, "challenge");
    if (!challenge.is_string())
        throw JsonFormatError("the e-mail change answer has no challenge");
    // An e-mail change always ends in a challenge and never in a user; the address in the answer
    // is optional.
    co_return AuthStep{std::nullopt, JsonText::text(challenge), optionalText(JsonText::member(answer, "email"))};
}

QCoro::Task<AppUser> AccountService::postUserChange(QString path, nlohmann::ordered_json body)
{
    QPointer<AccountService> self(this);
    // The bearer is read before the request, so the changed user is recorded with the token that
    // made the change even if another account becomes active meanwhile.
    const std::optional<QString> bearer = token();
    auto request = authed(kPost, path, std::move(body));
    const nlohmann::ordered_json answer = co_await std::move(request);
    const AppUser user = userFrom(answer);
    // Without an active token authed has already failed, and a destroyed service skips recording;
    // either way the user is returned only on success.
    if (self && bearer) {
        auto recording = upsert(SavedAccount{user, *bearer}, true);
        co_await std::move(recording);
    }
    co_return user;
}

QCoro::Task<AppUser> AccountService::confirmEmailChange(QString challenge, QString code)
{
    auto request = postUserChange(QStringLiteral("/api/me/email/verify"),
        nlohmann::ordered_json::object({
            {QStringLiteral("challenge"), challenge},
            {QStringLiteral("code"), code.trimmed()},
        }));
    // postUserChange has already recorded the confirmed user with its token.
    const AppUser user = co_await std::move(request);
    co_return user;
}

QCoro::Task<> AccountService::changePassword(QString current, QString password)
{
    // The password change asks the service to sign out other sessions, and afterwards this
    // device's remembered token is forgotten locally.
    QPointer<AccountService> self(this);
    auto request = authed(kPost, QStringLiteral("/api/me/password"),
        nlohmann::ordered_json::object({
            {QStringLiteral("current"), current},
            {QStringLiteral("password"), password},
            {QStringLiteral("signOutOthers"), true},
        }));
    co_await std::move(request);
    if (!self)
        co_return;
    auto forgetting = forgetActiveDevice();
    co_await std::move(forgetting);
}

QCoro::Task<QMap<QString, bool>> AccountService::setPrivacy(QMap<QString, bool> privacy)
{
    QPointer<AccountService> self(this);
    // The active account is taken before the await, so the answer's switches go to the account
    // that sent the request.
    const std::optional<SavedAccount> account = active();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    for (auto it = privacy.cbegin(); it != privacy.cend(); ++it)
        body[JsonText::utf8(it.key())] = it.value();
    auto request = authed(kPost, QStringLiteral("/api/me/privacy"), std::move(body));
    const nlohmann::ordered_json answer = co_await std::move(request);
    const nlohmann::ordered_json switches = JsonText::member(answer, "privacy");
    if (!switches.is_object())
        throw JsonFormatError("the privacy answer has no privacy object");
    QMap<QString, bool> result;
    for (const auto& [name, on] : switches.items()) {
        // One switch that is not a boolean fails the whole result, so {"a": true, "b": 1} throws
        // and nothing is recorded.
        if (!on.is_boolean())
            throw JsonFormatError("a privacy switch is not a boolean");
        result.insert(JsonText::qstring(name), on == true);
    }
    if (self && account) {
        // The account as it stands now (a refresh may have replaced it meanwhile).
        for (const SavedAccount& saved : m_accounts) {
            if (saved.user.id != account->user.id)
                continue;
            SavedAccount changedAccount = saved;
            changedAccount.user.privacy = result;
            // Only the first saved account with that id is updated. If it was removed meanwhile
            // nothing is recorded, but the result is still returned.
            auto recording = upsert(changedAccount, true);
            co_await std::move(recording);
            break;
        }
    }
    co_return result;
}

QCoro::Task<AppUser> AccountService::updateProfile(
    QString name, QString username, QString gender, QString birthdate, QString country)
{
    // The fields are sent as given, untrimmed, unlike the registration fields.
    auto request = postUserChange(QStringLiteral("/api/me/update"),
        nlohmann::ordered_json::object({
            {QStringLiteral("name"), name},
            {QStringLiteral("username"), username},
            {QStringLiteral("gender"), gender},
            {QStringLiteral("birthdate"), birthdate},
            {QStringLiteral("country"), country},
        }));
    const AppUser user = co_await std::move(request);
    co_return user;
}

QCoro::Task<> AccountService::deleteAccount(QString password)
{
    QPointer<AccountService> self(this);
    // The id is copied before the request, so the local account removed afterwards is the one
    // deleted on the service even if another became active meanwhile.
    const std::optional<QString> id = m_activeId;
    auto request = authed(kPost, QStringLiteral("/api/me/delete"),
        nlohmann::ordered_json::object({{QStringLiteral("password"), password}}));
    co_await std::move(request);
    if (!self || !id)
        co_return;
    auto removal = remove(*id);
    co_await std::move(removal);
}

QCoro::Task<QString> AccountService::sendSupport(QString name, QString email, QString topic, QString message)
{
    // Support goes through call with the token when there is one, so it also works signed out; the
    // answer's ticket text is returned.
    auto request = call(kPost, QStringLiteral("/api/support"),
        nlohmann::ordered_json::object({
            {QStringLiteral("name"), name},
            {QStringLiteral("email"), email},
            {QStringLiteral("topic"), topic},
            {QStringLiteral("message"), message},
        }),
        token());
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return JsonText::text(JsonText::member(answer, "ticket"));
}

QCoro::Task<nlohmann::ordered_json> AccountService::exportData()
{
    auto request = authed(kGet, QStringLiteral("/api/me/export"));
    // The export comes back decoded with its members in the service's order, which
    // AccountExportFile keeps when indenting.
    co_return co_await std::move(request);
}
