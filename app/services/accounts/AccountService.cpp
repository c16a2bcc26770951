/*
 * Runs the exchange with the hosted service for AccountService. call sends one JSON request under
 * a time limit and a size cap, and turns the reply into a decoded object or an AccountException.
 * authed adds the active account's token. step turns a sign-in answer into either a code challenge
 * or a recorded account. m_accounts holds the saved accounts and m_activeId picks one; active,
 * user and token look it up afresh on each call.
 */
#include "services/accounts/AccountService.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "models/json/JsonRead.h"
#include "models/json/JsonText.h"
#include "services/common/Guard.h"
#include "services/net/Endpoints.h"
#include "services/net/CappedReplyBody.h"

namespace {
const QString kNoSession = QStringLiteral("No valid session.");

// Failures of the exchange itself, as opposed to an answer that says no: the connection, TLS,
// a cut or garbled answer.
bool exchangeFailed(QNetworkReply::NetworkError error)
{
    // Qt numbers connection, TLS and proxy errors from 1 to 199 and status-based content errors
    // from 200 upward. A 404's ContentNotFoundError is therefore not counted here and falls
    // through to the status handling below.
    const int code = int(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}
} // namespace

AccountService::AccountService(PreferencesStore& store, QObject* parent) : AccountService(store, Limits(), parent)
{}

AccountService::AccountService(PreferencesStore& store, Limits limits, QObject* parent)
    : QObject(parent), m_store(store), m_limits(limits)
{
    // Tokens and passwords go to the configured base address only: never follow a redirect.
    m_net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

AccountService::~AccountService() = default;

std::optional<SavedAccount> AccountService::active() const
{
    if (!m_activeId)
        return std::nullopt;
    // The account is found by id on each call, so an entry replaced in m_accounts is seen at once.
    for (const SavedAccount& account : m_accounts) {
        if (account.user.id == *m_activeId)
            return account;
    }
    return std::nullopt;
}

std::optional<AppUser> AccountService::user() const
{
    const auto account = active();
    if (!account)
        return std::nullopt;
    return account->user;
}

std::optional<QString> AccountService::token() const
{
    const auto account = active();
    if (!account)
        return std::nullopt;
    return account->token;
}

QCoro::Task<nlohmann::ordered_json> AccountService::call(
    QString method, QString path, std::optional<nlohmann::ordered_json> body, std::optional<QString> token)
{
    QNetworkRequest request(Endpoints::url(Endpoint::HostedService, path));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    if (token)
        request.setRawHeader("Authorization", QByteArray("Bearer ") + token->toUtf8());
    // Redirects are refused on each request as well as on the manager, and AlwaysNetwork rules out
    // a cached answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QPointer<QNetworkReply> reply = method == QLatin1String("POST")
        ? m_net.post(request, body ? JsonText::toJson(*body) : QByteArray("{}"))
        : m_net.get(request);
    // timedOut is shared with the timer lambda, so an abort by the timer reads as err_timeout
    // rather than as a network failure.
    auto timedOut = std::make_shared<bool>(false);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // The body is collected up to maxAnswerBytes, and passing the cap ends in err_network.
    CappedReplyBody capped(reply, maxAnswerBytes);
    limit.start(m_limits.callMs);
    // The raw pointer is awaited, and the QPointer is checked afterwards because the reply can be
    // deleted during the wait.
    QNetworkReply* const answering = reply.data();
    co_await answering;
    limit.stop();
    if (!reply)
        throw AccountException(QStringLiteral("err_network"));
    // From here the reply is deleted later on every way out, the throws below included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    if (*timedOut)
        throw AccountException(QStringLiteral("err_timeout"));
    if (capped.passed())
        throw AccountException(QStringLiteral("err_network"));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() || exchangeFailed(reply->error()))
        throw AccountException(QStringLiteral("err_network"));
    const int status = statusAttribute.toInt();
    const std::optional<nlohmann::ordered_json> decoded = JsonText::parseObject(capped.take());
    // The reply is released as soon as the body is decoded, before any account removal awaits.
    owned.reset();

    // Only a 401 on a call that carried a token, with exactly the "No valid session." error text,
    // drops sessions. Every saved account using that token is then removed, one at a time, and
    // session_expired is thrown.
    if (status == 401 && token && decoded && JsonText::text(JsonText::member(*decoded, "error")) == kNoSession) {
        QPointer<AccountService> self(this);
        QList<QString> dropped;
        // The ids are gathered first, because remove changes m_accounts while the loop below
        // awaits.
        for (const SavedAccount& account : m_accounts) {
            if (account.token == *token)
                dropped.append(account.user.id);
        }
        for (const QString& userId : dropped) {
            if (!self)
                break;
            auto removal = remove(userId);
            co_await std::move(removal);
        }
        throw AccountException(QStringLiteral("session_expired"));
    }
    // A 2xx status counts only when the body decodes as an object; a 200 with a broken body ends
    // in err_server.
    if (status >= 200 && status <= 299 && decoded)
        co_return *decoded;
    const nlohmann::ordered_json error = decoded ? JsonText::member(*decoded, "error") : nlohmann::ordered_json();
    const bool expired = decoded && JsonText::member(*decoded, "expired") == true;
    // A string "error" becomes the service's own text; anything else gives err_server. An
    // "expired" of exactly true sets the flag in both cases.
    if (error.is_string())
        throw AccountException::fromPeer(JsonText::text(error), expired, status, decoded);
    throw AccountException(QStringLiteral("err_server"), expired, status, decoded);
}

QCoro::Task<nlohmann::ordered_json> AccountService::authed(
    QString method, QString path, std::optional<nlohmann::ordered_json> body)
{
    const std::optional<QString> bearer = token();
    // Without an active account no request is sent at all.
    if (!bearer)
        throw AccountException(QStringLiteral("err_not_signed_in"));
    auto request = call(std::move(method), std::move(path), std::move(body), bearer);
    co_return co_await std::move(request);
}

AuthStep AccountService::step(const nlohmann::ordered_json& answer)
{
    const nlohmann::ordered_json challenge = JsonText::member(answer, "challenge");
    // Verification needs "verify" exactly true and a string challenge. An answer with verify true
    // but no challenge falls through and must then carry a user and a token.
    if (JsonText::member(answer, "verify") == true && challenge.is_string()) {
        const nlohmann::ordered_json email = JsonText::member(answer, "email");
        return AuthStep{std::nullopt, JsonText::text(challenge),
            email.is_string() ? std::optional<QString>(JsonText::text(email)) : std::nullopt};
    }
    AppUser user = userFrom(answer);
    const nlohmann::ordered_json token = JsonText::member(answer, "token");
    if (!token.is_string())
        throw JsonFormatError("the sign-in answer has no token");
    const SavedAccount account{user, JsonText::text(token)};
    // The list and the active id change now; the secure-store write and the notification follow.
    record(account, true);
    // persisting holds a QPointer and not this, because it runs on after step has returned. It
    // saves only while the service exists, and emits changed only if it still exists after the
    // save.
    auto persisting = [](QPointer<AccountService> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto saving = self->save();
        co_await std::move(saving);
        if (self)
            Q_EMIT self->changed();
    };
    // The save runs under Guard::start and is not awaited, so step returns synchronously with the
    // signed-in user.
    Guard::start(persisting(QPointer<AccountService>(this)));
    return AuthStep{user, std::nullopt, std::nullopt};
}
