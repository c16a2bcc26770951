/*
 * Serves the account side of a fake hosted service over a FakeHttpPeer. The constructor points the
 * endpoint environment variable at the peer and catches every "/music/" request with one prefix
 * route into dispatch. Dispatch looks up a handler by "METHOD path" and answers 404 when none
 * matches. The add*Routes calls fill that table. The handlers here parse JSON bodies, find the
 * caller through the Bearer token in m_sessions, and change the shared users, sessions, challenges
 * and trusted devices. The destructor restores the variable and reloads Endpoints.
 */
#include "fakes/FakeHostedService.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtGlobal>

#include "services/net/Endpoints.h"

namespace tavix::test {

namespace {
const char* const kEndpointVariable = "TAVIX_ENDPOINT_HOSTED_SERVICE";

// An invalid or non-object body parses to an empty object, so fields read from it come back as
// empty strings, false or zero.
QJsonObject bodyOf(const PeerRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Every failure answer has the shape {"error": text} with the given status.
PeerReply error(int status, const QString& text)
{
    return PeerReply::json(status, QJsonObject{{QStringLiteral("error"), text}});
}

// With no argument the answer is {"ok": true}.
PeerReply ok(const QJsonObject& answer = {{QStringLiteral("ok"), true}})
{
    return PeerReply::json(200, answer);
}

// Each random byte becomes two hex digits, so randomHex(16) gives 32 characters.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}
} // namespace

// The password, needsCode and the download counters stay out of this object; quotaJson reports the
// counters separately.
QJsonObject FakeUser::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("username"), username},
        {QStringLiteral("gender"), gender},
        {QStringLiteral("birthdate"), birthdate},
        {QStringLiteral("country"), country},
        {QStringLiteral("privacy"), privacy},
        {QStringLiteral("role"), role},
        {QStringLiteral("premium"), premium},
    };
}

QJsonObject FakeUser::quotaJson() const
{
    // Premium accounts and the owner and admin roles have no cap. For example, role "user", not
    // premium, used 7, dailyLimit 5 gives limit 5 and remaining max(0, -2) = 0.
    const bool unlimited = premium || role == QLatin1String("owner") || role == QLatin1String("admin");
    QJsonObject quota{
        {QStringLiteral("premium"), premium},
        {QStringLiteral("used"), used},
        {QStringLiteral("freeDaily"), dailyLimit},
        {QStringLiteral("unlimited"), unlimited},
        {QStringLiteral("role"), role},
    };
    // Unlimited quotas leave out "limit" and "remaining" entirely.
    if (!unlimited) {
        quota.insert(QStringLiteral("limit"), dailyLimit);
        quota.insert(QStringLiteral("remaining"), qMax<qint64>(0, dailyLimit - used));
    }
    return quota;
}

FakeHostedService::FakeHostedService()
{
    // Both whether the variable was set and its old value are saved, so the destructor can tell an
    // unset variable from one set to nothing.
    m_hadEndpoint = qEnvironmentVariableIsSet(kEndpointVariable);
    m_savedEndpoint = qgetenv(kEndpointVariable);
    qputenv(kEndpointVariable, baseUrl().toUtf8());
    // Endpoints is reloaded after the variable changes, so it picks up the peer's address.
    Endpoints::reloadForTesting();
    // This catch-all sends every method under "/music/" to dispatch; routes added later with
    // route() or peer().on() sit in front of it.
    m_peer.onPrefix("*", QStringLiteral("/music/")).handle([this](const PeerRequest& r) { return dispatch(r); });
    // Handlers are looked up at request time, so filling the table after the catch-all is
    // registered is fine.
    addAccountRoutes();
    addLibraryRoutes();
    addStaffRoutes();
    addUpdateRoutes();
}

FakeHostedService::~FakeHostedService()
{
    if (m_hadEndpoint)
        qputenv(kEndpointVariable, m_savedEndpoint);
    else
        qunsetenv(kEndpointVariable);
    // Reloading again makes Endpoints drop the peer's address once the variable is restored.
    Endpoints::reloadForTesting();
}

QString FakeHostedService::baseUrl() const
{
    return m_peer.baseUrl() + QStringLiteral("/music");
}

QString FakeHostedService::pathOf(const QString& apiPath)
{
    return QStringLiteral("/music") + apiPath;
}

PeerRoute& FakeHostedService::route(const QByteArray& method, const QString& apiPath)
{
    // The extra peer route still answers through dispatch, so a test can shape the returned
    // PeerRoute while the stateful logic stays the same.
    return m_peer.on(method, pathOf(apiPath)).handle([this](const PeerRequest& r) { return dispatch(r); });
}

QList<PeerRequest> FakeHostedService::requestsTo(const QString& apiPath) const
{
    return m_peer.requestsTo(pathOf(apiPath));
}

void FakeHostedService::add(const QByteArray& method, const QString& apiPath, Handler handler)
{
    // For example, add("POST", "/api/login", h) stores h under "POST /music/api/login"; adding the
    // same key again replaces the handler.
    m_handlers.insert(QString::fromLatin1(method) + QLatin1Char(' ') + pathOf(apiPath), std::move(handler));
}

PeerReply FakeHostedService::dispatch(const PeerRequest& request)
{
    // The request method is upper-cased before the lookup, so a lower-case method still finds its
    // handler; the path must match exactly.
    const auto it =
        m_handlers.constFind(QString::fromLatin1(request.method.toUpper()) + QLatin1Char(' ') + request.path);
    if (it == m_handlers.constEnd())
        return error(404, QStringLiteral("Not found."));
    return (*it)(request);
}

FakeUser& FakeHostedService::addUser(
    const QString& id, const QString& name, const QString& email, const QString& username, const QString& password)
{
    // Ids are not checked for duplicates; user() returns the first match. The returned reference
    // points into m_users, so adding or removing users can move it.
    FakeUser user;
    user.id = id;
    user.name = name;
    user.email = email;
    user.username = username;
    user.password = password;
    m_users.append(user);
    return m_users.last();
}

FakeUser* FakeHostedService::user(const QString& id)
{
    for (FakeUser& u : m_users) {
        if (u.id == id)
            return &u;
    }
    return nullptr;
}

FakeUser* FakeHostedService::findLogin(const QString& login)
{
    for (FakeUser& u : m_users) {
        // A login matches either the email or the username, ignoring case, and the earliest added
        // user wins.
        if (u.email.compare(login, Qt::CaseInsensitive) == 0 || u.username.compare(login, Qt::CaseInsensitive) == 0)
            return &u;
    }
    return nullptr;
}

QString FakeHostedService::openSession(const QString& userId)
{
    // Tokens are "sess_" followed by 32 hex digits, mapped to the user id.
    const QString token = QStringLiteral("sess_") + randomHex(16);
    m_sessions.insert(token, userId);
    return token;
}

QStringList FakeHostedService::sessionsOf(const QString& userId) const
{
    QStringList tokens;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it.value() == userId)
            tokens.append(it.key());
    }
    return tokens;
}

QStringList FakeHostedService::deviceTokensOf(const QString& userId) const
{
    QStringList tokens;
    for (const auto& [token, owner] : m_devices) {
        if (owner == userId)
            tokens.append(token);
    }
    return tokens;
}

FakeUser* FakeHostedService::sessionUser(const PeerRequest& request, PeerReply& refusal)
{
    const QByteArray header = request.header("Authorization");
    // Only an "Authorization" value starting with "Bearer " in exactly that case is read; the
    // token is everything after those 7 characters.
    const QString token = header.startsWith("Bearer ") ? QString::fromUtf8(header.mid(7)) : QString();
    // A token whose user has been deleted also yields no user, because user() finds no match.
    FakeUser* found = m_sessions.contains(token) ? user(m_sessions.value(token)) : nullptr;
    if (!found)
        refusal = error(401, QStringLiteral("No valid session."));
    return found;
}

QString FakeHostedService::newChallenge(const QString& userId, const QString& purpose, const QString& email)
{
    // m_serial is shared with user, crash and refund ids, so every new id gets a fresh number. If
    // two serials were used before, this gives "ch_3_" plus 8 hex digits.
    m_lastChallenge = QStringLiteral("ch_%1_").arg(++m_serial) + randomHex(4);
    m_challenges.insert(m_lastChallenge, Challenge{userId, purpose, email});
    return m_lastChallenge;
}

QString FakeHostedService::mask(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // An address with no "@" (index -1) or starting with "@" (index 0) is returned unmasked.
    // Otherwise the first character and everything from "@" onward are kept, with "***" between
    // them.
    if (at < 1)
        return email;
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

void FakeHostedService::addAccountRoutes()
{
    const auto signedIn = [this](const FakeUser& u) {
        // Each successful sign-in opens a new session, so repeated logins pile up tokens.
        return ok({{QStringLiteral("user"), u.toJson()}, {QStringLiteral("token"), openSession(u.id)}});
    };
    add("POST", QStringLiteral("/api/login"), [this, signedIn](const PeerRequest& r) {
        const QJsonObject body = bodyOf(r);
        FakeUser* u = findLogin(body.value(QStringLiteral("login")).toString());
        if (!u || u->password != body.value(QStringLiteral("password")).toString())
            return error(401, QStringLiteral("Wrong login or password."));
        // For a needsCode user, any entry in the body's "devices" array that is one of this user's
        // device tokens skips the code step. Otherwise the answer carries a "login" challenge and
        // the masked email instead of a token.
        if (u->needsCode) {
            const QStringList trusted = deviceTokensOf(u->id);
            bool known = false;
            for (const QJsonValue& device : body.value(QStringLiteral("devices")).toArray())
                known = known || trusted.contains(device.toString());
            if (!known) {
                return ok({{QStringLiteral("verify"), true},
                    {QStringLiteral("challenge"), newChallenge(u->id, QStringLiteral("login"))},
                    {QStringLiteral("email"), mask(u->email)}});
            }
        }
        return signedIn(*u);
    });
    add("POST", QStringLiteral("/api/register"), [this](const PeerRequest& r) {
        const QJsonObject body = bodyOf(r);
        const QString email = body.value(QStringLiteral("email")).toString();
        // findLogin matches either field, so a new username equal to an existing email also
        // conflicts.
        if (findLogin(email) || findLogin(body.value(QStringLiteral("username")).toString()))
            return error(409, QStringLiteral("This account already exists."));
        // New ids are "u_<serial>". Registration always ends in a code step, and no session is
        // opened yet.
        FakeUser& u =
            addUser(QStringLiteral("u_%1").arg(++m_serial), body.value(QStringLiteral("name")).toString(), email,
                body.value(QStringLiteral("username")).toString(), body.value(QStringLiteral("password")).toString());
        return ok({{QStringLiteral("verify"), true},
            {QStringLiteral("challenge"), newChallenge(u.id, QStringLiteral("register"))},
            {QStringLiteral("email"), mask(email)}});
    });
    add("POST", QStringLiteral("/api/verify"), [this, signedIn](const PeerRequest& r) {
        const QJsonObject body = bodyOf(r);
        const QString challenge = body.value(QStringLiteral("challenge")).toString();
        const auto it = m_challenges.constFind(challenge);
        // Email-change challenges are accepted only by /api/me/email/verify. Here they get the
        // same "expired" answer as an unknown challenge.
        if (it == m_challenges.constEnd() || it->purpose == QLatin1String("email"))
            return PeerReply::json(400,
                QJsonObject{{QStringLiteral("error"), QStringLiteral("This code has expired.")},
                    {QStringLiteral("expired"), true}});
        // A wrong code leaves the challenge in place, so the user can retry.
        if (body.value(QStringLiteral("code")).toString() != m_code)
            return error(400, QStringLiteral("Wrong code."));
        FakeUser* u = user(it->userId);
        // The challenge is removed before the user check, so it can be used only once even if the
        // user is gone.
        m_challenges.remove(challenge);
        if (!u)
            return error(404, QStringLiteral("No such user."));
        PeerReply reply = signedIn(*u);
        // With "trust" set, the session answer is parsed back and a new "dev_" device token is
        // added. A later login can send that token in "devices" to skip the code.
        if (body.value(QStringLiteral("trust")).toBool()) {
            QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
            const QString device = QStringLiteral("dev_") + randomHex(16);
            m_devices.append({device, u->id});
            answer.insert(QStringLiteral("deviceToken"), device);
            reply = ok(answer);
        }
        return reply;
    });
    add("POST", QStringLiteral("/api/verify/resend"), [this](const PeerRequest& r) {
        const auto it = m_challenges.constFind(bodyOf(r).value(QStringLiteral("challenge")).toString());
        if (it == m_challenges.constEnd())
            return PeerReply::json(400,
                QJsonObject{{QStringLiteral("error"), QStringLiteral("This code has expired.")},
                    {QStringLiteral("expired"), true}});
        const FakeUser* u = user(it->userId);
        // Email-change challenges carry the new address. Other challenges have none, so the user's
        // current email is masked instead.
        return ok({{QStringLiteral("email"), mask(it->email.isEmpty() && u ? u->email : it->email)}});
    });
    add("POST", QStringLiteral("/api/forgot"), [](const PeerRequest&) {
        // The same answer is given whether or not the address belongs to a user.
        return ok({{QStringLiteral("message"), QStringLiteral("If the address is known, a link is on its way.")}});
    });
    add("POST", QStringLiteral("/api/logout"), [this](const PeerRequest& r) {
        PeerReply refusal;
        if (!sessionUser(r, refusal))
            return refusal;
        // sessionUser succeeded, so the header starts with "Bearer " and mid(7) is the calling
        // token.
        m_sessions.remove(QString::fromUtf8(r.header("Authorization").mid(7)));
        return ok();
    });
    add("GET", QStringLiteral("/api/me"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        return u ? ok({{QStringLiteral("user"), u->toJson()}}) : refusal;
    });
    add("GET", QStringLiteral("/api/me/security"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QString current = QString::fromUtf8(r.header("Authorization").mid(7));
        QJsonArray sessions;
        for (const QString& token : sessionsOf(u->id)) {
            // Sessions are identified by their last 8 characters, the same id the revoke route
            // compares; "current" marks the token of this request.
            sessions.append(QJsonObject{{QStringLiteral("id"), token.right(8)},
                {QStringLiteral("current"), token == current}, {QStringLiteral("ua"), QStringLiteral("Tavix Music")},
                {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("lastSeen"), QStringLiteral("2026-01-01T10:00:00Z")}});
        }
        return ok({{QStringLiteral("sessions"), sessions}, {QStringLiteral("passwordChangedAt"), QJsonValue()},
            {QStringLiteral("emailVerified"), true},
            {QStringLiteral("trustedDevices"), qint64(deviceTokensOf(u->id).size())}});
    });
    add("POST", QStringLiteral("/api/me/trusted/clear"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        m_devices.removeIf([&](const auto& entry) { return entry.second == u->id; });
        return ok();
    });
    add("POST", QStringLiteral("/api/me/sessions/revoke"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QJsonObject body = bodyOf(r);
        const QString current = QString::fromUtf8(r.header("Authorization").mid(7));
        qint64 revoked = 0;
        for (const QString& token : sessionsOf(u->id)) {
            // With "others" set, every session except the caller's is removed. Otherwise only
            // sessions whose last 8 characters equal "id" are removed. No match gives "revoked":
            // 0.
            const bool hit = body.value(QStringLiteral("others")).toBool()
                ? token != current
                : token.right(8) == body.value(QStringLiteral("id")).toString();
            if (hit) {
                m_sessions.remove(token);
                ++revoked;
            }
        }
        return ok({{QStringLiteral("revoked"), revoked}});
    });
    add("POST", QStringLiteral("/api/me/email"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QJsonObject body = bodyOf(r);
        if (body.value(QStringLiteral("password")).toString() != u->password)
            return error(403, QStringLiteral("Wrong password."));
        const QString email = body.value(QStringLiteral("email")).toString();
        // The address is not changed yet; it waits in an "email" challenge until the code is
        // confirmed.
        return ok({{QStringLiteral("challenge"), newChallenge(u->id, QStringLiteral("email"), email)},
            {QStringLiteral("email"), mask(email)}});
    });
    add("POST", QStringLiteral("/api/me/email/verify"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QJsonObject body = bodyOf(r);
        const auto it = m_challenges.constFind(body.value(QStringLiteral("challenge")).toString());
        // The challenge must exist, belong to the caller and have the "email" purpose.
        if (it == m_challenges.constEnd() || it->userId != u->id || it->purpose != QLatin1String("email"))
            return PeerReply::json(400,
                QJsonObject{{QStringLiteral("error"), QStringLiteral("This code has expired.")},
                    {QStringLiteral("expired"), true}});
        if (body.value(QStringLiteral("code")).toString() != m_code)
            return error(400, QStringLiteral("Wrong code."));
        u->email = it->email;
        m_challenges.remove(body.value(QStringLiteral("challenge")).toString());
        return ok({{QStringLiteral("user"), u->toJson()}});
    });
    add("POST", QStringLiteral("/api/me/password"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QJsonObject body = bodyOf(r);
        if (body.value(QStringLiteral("current")).toString() != u->password)
            return error(403, QStringLiteral("Wrong password."));
        u->password = body.value(QStringLiteral("password")).toString();
        const QString current = QString::fromUtf8(r.header("Authorization").mid(7));
        // Other sessions end only when "signOutOthers" is set. The user's trusted devices are
        // cleared on every password change.
        if (body.value(QStringLiteral("signOutOthers")).toBool()) {
            for (const QString& token : sessionsOf(u->id)) {
                if (token != current)
                    m_sessions.remove(token);
            }
        }
        m_devices.removeIf([&](const auto& entry) { return entry.second == u->id; });
        return ok();
    });
    add("POST", QStringLiteral("/api/me/privacy"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QJsonObject body = bodyOf(r);
        // Only boolean members are merged into privacy; other values are ignored, and keys missing
        // from the body keep their old values.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.value().isBool())
                u->privacy.insert(it.key(), it.value());
        }
        return ok({{QStringLiteral("privacy"), u->privacy}});
    });
    add("POST", QStringLiteral("/api/me/update"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QJsonObject body = bodyOf(r);
        // Every profile field is overwritten, so a field missing from the body becomes empty.
        u->name = body.value(QStringLiteral("name")).toString();
        u->username = body.value(QStringLiteral("username")).toString();
        u->gender = body.value(QStringLiteral("gender")).toString();
        u->birthdate = body.value(QStringLiteral("birthdate")).toString();
        u->country = body.value(QStringLiteral("country")).toString();
        return ok({{QStringLiteral("user"), u->toJson()}});
    });
    add("POST", QStringLiteral("/api/me/delete"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        if (bodyOf(r).value(QStringLiteral("password")).toString() != u->password)
            return error(403, QStringLiteral("Wrong password."));
        const QString id = u->id;
        // The user's sessions are removed before the user, so their tokens no longer authorize.
        for (const QString& token : sessionsOf(id))
            m_sessions.remove(token);
        m_users.removeIf([&](const FakeUser& each) { return each.id == id; });
        return ok();
    });
    add("POST", QStringLiteral("/api/support"), [this](const PeerRequest& r) {
        QJsonObject ticket = bodyOf(r);
        PeerReply refusal;
        // Support accepts anonymous posts. A valid session adds "userId", and an invalid header is
        // ignored rather than refused.
        if (r.hasHeader("Authorization")) {
            if (FakeUser* u = sessionUser(r, refusal))
                ticket.insert(QStringLiteral("userId"), u->id);
        }
        // Numbers follow the count of stored tickets: the first is "T-1", the second "T-2".
        const QString number = QStringLiteral("T-%1").arg(m_tickets.size() + 1);
        ticket.insert(QStringLiteral("ticket"), number);
        m_tickets.append(ticket);
        return ok({{QStringLiteral("ticket"), number}});
    });
    add("GET", QStringLiteral("/api/me/export"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const auto doc = library(u->id);
        // A user who never stored a library exports "library": null.
        return ok({{QStringLiteral("user"), u->toJson()},
            {QStringLiteral("library"), doc ? JsonText::toQt(*doc) : QJsonValue()}});
    });
}

void FakeHostedService::addCrashReport(const QJsonObject& report)
{
    QJsonObject stored = report;
    // Stored reports get "c_<serial>" ids, which the staff delete route matches against.
    stored.insert(QStringLiteral("id"), QStringLiteral("c_%1").arg(++m_serial));
    m_crashes.append(stored);
}

QString FakeHostedService::serveInstaller(const QString& name, const QByteArray& bytes)
{
    const QString path = QStringLiteral("/music/files/") + name;
    // This route serves fixed bytes directly from the peer, without dispatch. The caller gets the
    // full address, not an API path.
    m_peer.on("GET", path).serveBytes(bytes, "application/octet-stream");
    return m_peer.baseUrl() + path;
}

} // namespace tavix::test
