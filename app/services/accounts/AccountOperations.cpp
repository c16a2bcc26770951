// Sign-in, registration and the operations on the active account.
#include "services/accounts/AccountService.h"

#include <QPointer>

#include "models/json/JsonRead.h"

namespace {
const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");

std::optional<QString> optionalText(const OrderedJson& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A number with its fraction dropped, or the fallback.
qint64 wholeNumber(const OrderedJson& value, qint64 fallback)
{
    return JsonRead::truncatedNumber(value.leaf()).value_or(fallback);
}
} // namespace

QCoro::Task<OrderedJson> AccountService::postSignIn(QString path, OrderedJson body)
{
    QPointer<AccountService> self(this);
    auto request = call(kPost, path, std::move(body), std::nullopt);
    OrderedJson answer = co_await std::move(request);
    if (!self)
        throw AccountException(QStringLiteral("err_network"));
    co_return answer;
}

QCoro::Task<AuthStep> AccountService::login(QString login, QString password)
{
    OrderedJson devices = OrderedJson::array();
    for (const auto& entry : m_deviceTokens)
        devices.append(entry.second);
    OrderedJson body = OrderedJson::object({
        {QStringLiteral("login"), login.trimmed()},
        {QStringLiteral("password"), password},
        {QStringLiteral("remember"), true},
        {QStringLiteral("devices"), devices},
    });
    auto request = postSignIn(QStringLiteral("/api/login"), std::move(body));
    const OrderedJson answer = co_await std::move(request);
    co_return step(answer);
}

QCoro::Task<AuthStep> AccountService::registerAccount(QString name, QString username, QString email, QString password)
{
    OrderedJson body = OrderedJson::object({
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("username"), username.trimmed()},
        {QStringLiteral("email"), email.trimmed()},
        {QStringLiteral("password"), password},
    });
    auto request = postSignIn(QStringLiteral("/api/register"), std::move(body));
    const OrderedJson answer = co_await std::move(request);
    co_return step(answer);
}

QCoro::Task<AppUser> AccountService::verify(QString challenge, QString code, bool trust)
{
    OrderedJson body = OrderedJson::object({
        {QStringLiteral("challenge"), challenge},
        {QStringLiteral("code"), code.trimmed()},
        {QStringLiteral("remember"), true},
        {QStringLiteral("trust"), trust},
    });
    QPointer<AccountService> self(this);
    auto request = postSignIn(QStringLiteral("/api/verify"), std::move(body));
    const OrderedJson answer = co_await std::move(request);
    const AppUser user = userFrom(answer);
    const OrderedJson token = answer.value(QStringLiteral("token"));
    if (!token.isString())
        throw JsonFormatError("the code answer has no token");
    const OrderedJson deviceToken = answer.value(QStringLiteral("deviceToken"));
    if (deviceToken.isString()) {
        setDeviceToken(user.id, deviceToken.toString());
        auto savingDevices = saveDevices();
        co_await std::move(savingDevices);
        if (!self)
            co_return user;
    }
    auto recording = upsert(SavedAccount{user, token.toString()}, true);
    co_await std::move(recording);
    co_return user;
}

QCoro::Task<std::optional<QString>> AccountService::resendCode(QString challenge)
{
    auto request = call(kPost, QStringLiteral("/api/verify/resend"),
        OrderedJson::object({{QStringLiteral("challenge"), challenge}}), std::nullopt);
    const OrderedJson answer = co_await std::move(request);
    co_return optionalText(answer.value(QStringLiteral("email")));
}

QCoro::Task<QString> AccountService::forgotPassword(QString email)
{
    auto request = call(kPost, QStringLiteral("/api/forgot"),
        OrderedJson::object({{QStringLiteral("email"), email.trimmed()}}), std::nullopt);
    const OrderedJson answer = co_await std::move(request);
    co_return answer.value(QStringLiteral("message")).toString();
}

QCoro::Task<QJsonObject> AccountService::security()
{
    auto request = authed(kGet, QStringLiteral("/api/me/security"));
    const OrderedJson answer = co_await std::move(request);
    co_return answer.toJsonValue().toObject();
}

QCoro::Task<> AccountService::clearTrustedDevices()
{
    QPointer<AccountService> self(this);
    auto request = authed(kPost, QStringLiteral("/api/me/trusted/clear"), OrderedJson::object());
    co_await std::move(request);
    if (!self)
        co_return;
    auto forgetting = forgetActiveDevice();
    co_await std::move(forgetting);
}

QCoro::Task<qint64> AccountService::revokeOtherSessions()
{
    auto request = authed(
        kPost, QStringLiteral("/api/me/sessions/revoke"), OrderedJson::object({{QStringLiteral("others"), true}}));
    const OrderedJson answer = co_await std::move(request);
    co_return wholeNumber(answer.value(QStringLiteral("revoked")), 0);
}

QCoro::Task<> AccountService::revokeSession(QString id)
{
    auto request =
        authed(kPost, QStringLiteral("/api/me/sessions/revoke"), OrderedJson::object({{QStringLiteral("id"), id}}));
    co_await std::move(request);
}

QCoro::Task<AuthStep> AccountService::startEmailChange(QString email, QString password)
{
    auto request = authed(kPost, QStringLiteral("/api/me/email"),
        OrderedJson::object({
            {QStringLiteral("email"), email.trimmed()},
            {QStringLiteral("password"), password},
        }));
    const OrderedJson answer = co_await std::move(request);
    const OrderedJson challenge = answer.value(QStringLiteral("challenge"));
    if (!challenge.isString())
        throw JsonFormatError("the e-mail change answer has no challenge");
    co_return AuthStep{std::nullopt, challenge.toString(), optionalText(answer.value(QStringLiteral("email")))};
}

QCoro::Task<AppUser> AccountService::postUserChange(QString path, OrderedJson body)
{
    QPointer<AccountService> self(this);
    const std::optional<QString> bearer = token();
    auto request = authed(kPost, path, std::move(body));
    const OrderedJson answer = co_await std::move(request);
    const AppUser user = userFrom(answer);
    if (self && bearer) {
        auto recording = upsert(SavedAccount{user, *bearer}, true);
        co_await std::move(recording);
    }
    co_return user;
}

QCoro::Task<AppUser> AccountService::confirmEmailChange(QString challenge, QString code)
{
    auto request = postUserChange(QStringLiteral("/api/me/email/verify"),
        OrderedJson::object({
            {QStringLiteral("challenge"), challenge},
            {QStringLiteral("code"), code.trimmed()},
        }));
    const AppUser user = co_await std::move(request);
    co_return user;
}

QCoro::Task<> AccountService::changePassword(QString current, QString password)
{
    QPointer<AccountService> self(this);
    auto request = authed(kPost, QStringLiteral("/api/me/password"),
        OrderedJson::object({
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
    const std::optional<SavedAccount> account = active();
    OrderedJson body = OrderedJson::object();
    for (auto it = privacy.cbegin(); it != privacy.cend(); ++it)
        body.insert(it.key(), it.value());
    auto request = authed(kPost, QStringLiteral("/api/me/privacy"), std::move(body));
    const OrderedJson answer = co_await std::move(request);
    const OrderedJson switches = answer.value(QStringLiteral("privacy"));
    if (!switches.isObject())
        throw JsonFormatError("the privacy answer has no privacy object");
    QMap<QString, bool> result;
    for (qsizetype i = 0; i < switches.size(); ++i) {
        if (!switches.at(i).isBool())
            throw JsonFormatError("a privacy switch is not a boolean");
        result.insert(switches.keyAt(i), switches.at(i).isTrue());
    }
    if (self && account) {
        // The account as it stands now (a refresh may have replaced it meanwhile).
        for (const SavedAccount& saved : m_accounts) {
            if (saved.user.id != account->user.id)
                continue;
            SavedAccount changedAccount = saved;
            changedAccount.user.privacy = result;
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
    auto request = postUserChange(QStringLiteral("/api/me/update"),
        OrderedJson::object({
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
    const std::optional<QString> id = m_activeId;
    auto request =
        authed(kPost, QStringLiteral("/api/me/delete"), OrderedJson::object({{QStringLiteral("password"), password}}));
    co_await std::move(request);
    if (!self || !id)
        co_return;
    auto removal = remove(*id);
    co_await std::move(removal);
}

QCoro::Task<QString> AccountService::sendSupport(QString name, QString email, QString topic, QString message)
{
    auto request = call(kPost, QStringLiteral("/api/support"),
        OrderedJson::object({
            {QStringLiteral("name"), name},
            {QStringLiteral("email"), email},
            {QStringLiteral("topic"), topic},
            {QStringLiteral("message"), message},
        }),
        token());
    const OrderedJson answer = co_await std::move(request);
    co_return answer.value(QStringLiteral("ticket")).toString();
}

QCoro::Task<OrderedJson> AccountService::exportData()
{
    auto request = authed(kGet, QStringLiteral("/api/me/export"));
    co_return co_await std::move(request);
}
