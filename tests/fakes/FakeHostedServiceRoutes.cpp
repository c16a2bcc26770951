// The library, quota, staff, crash-report and update routes of the fake hosted service.
#include "fakes/FakeHostedService.h"

#include <QJsonDocument>

#include "models/json/JsonText.h"

namespace tavix::test {

namespace {
QJsonObject bodyOf(const PeerRequest& request)
{
    // An invalid or non-object body reads as an empty object.
    return QJsonDocument::fromJson(request.body).object();
}

PeerReply error(int status, const QString& text)
{
    return PeerReply::json(status, QJsonObject{{QStringLiteral("error"), text}});
}

PeerReply ok(const QJsonObject& answer = {{QStringLiteral("ok"), true}})
{
    return PeerReply::json(200, answer);
}

// An answer whose members keep the given order (library documents stay as they were received).
PeerReply orderedOk(const nlohmann::ordered_json& answer, int status = 200)
{
    // QJsonObject sorts its keys, so library answers are written from ordered_json to keep the
    // member order as received.
    return PeerReply::with(status, JsonText::toJson(answer), "application/json");
}

bool isStaff(const FakeUser& u)
{
    // Staff are the owner and admin roles, the same roles quotaJson treats as unlimited.
    return u.role == QLatin1String("owner") || u.role == QLatin1String("admin");
}
} // namespace

std::optional<nlohmann::ordered_json> FakeHostedService::library(const QString& userId) const
{
    const auto it = m_libraries.constFind(userId);
    if (it == m_libraries.constEnd())
        return std::nullopt;
    return *it;
}

void FakeHostedService::setLibrary(const QString& userId, const nlohmann::ordered_json& document, qint64 rev)
{
    // Both the document and the revision are replaced, so a test can move the stored library on to
    // any rev.
    m_libraries.insert(userId, document);
    m_libraryRev.insert(userId, rev);
}

void FakeHostedService::addLibraryRoutes()
{
    add("GET", QStringLiteral("/api/me/library"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        nlohmann::ordered_json answer = nlohmann::ordered_json::object();
        const auto doc = library(u->id);
        // A user with no stored library gets "library": null and rev 0, the QHash default.
        answer["library"] = doc ? *doc : nlohmann::ordered_json();
        answer["rev"] = libraryRev(u->id);
        return orderedOk(answer);
    });
    add("POST", QStringLiteral("/api/me/library"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const std::optional<nlohmann::ordered_json> body = JsonText::parseObject(r.body);
        // The body must be an object whose "library" is an object; otherwise the push fails with
        // 400 before the hook runs.
        if (!body || !JsonText::member(*body, "library").is_object())
            return error(400, QStringLiteral("Bad library."));
        // The hook runs before the current rev is read, so a test that calls setLibrary inside it
        // makes this push stale.
        if (m_beforePush)
            m_beforePush(u->id);
        const qint64 current = libraryRev(u->id);
        // A missing or non-integer baseRev reads as -1. For example, with stored rev 3, baseRev 3
        // stores the document at rev 4 and answers {"rev": 4}, while baseRev 2 gets 409 with rev 3
        // and the stored library.
        if (JsonText::toQt(JsonText::member(*body, "baseRev")).toInteger(-1) != current) {
            nlohmann::ordered_json conflict = nlohmann::ordered_json::object();
            conflict["error"] = "conflict";
            conflict["rev"] = current;
            const auto doc = library(u->id);
            conflict["library"] = doc ? *doc : nlohmann::ordered_json();
            return orderedOk(conflict, 409);
        }
        setLibrary(u->id, JsonText::member(*body, "library"), current + 1);
        // Only accepted pushes are counted; conflicts and bad bodies are not.
        m_libraryPushes[u->id] += 1;
        return ok({{QStringLiteral("rev"), current + 1}});
    });

    add("GET", QStringLiteral("/api/me/quota"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        return u ? ok({{QStringLiteral("quota"), u->quotaJson()}}) : refusal;
    });
    add("POST", QStringLiteral("/api/me/quota/consume"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const bool unlimited = u->premium || isStaff(*u);
        // The collection check comes first, so a free user at the limit asking for a collection
        // gets 403, not 429.
        if (bodyOf(r).value(QStringLiteral("kind")).toString() == QLatin1String("collection") && !unlimited)
            return error(403, QStringLiteral("premium_required"));
        // With dailyLimit 5, used 5 gets 429; used 4 goes to 5 and reports remaining 0.
        if (!unlimited && u->used >= u->dailyLimit)
            return error(429, QStringLiteral("limit_reached"));
        u->used += 1;
        // Each accepted download gets a "q_<serial>" refund ticket tied to the user.
        const QString ticket = QStringLiteral("q_%1").arg(++m_serial);
        m_refundTickets.insert(ticket, u->id);
        return ok({{QStringLiteral("quota"), u->quotaJson()}, {QStringLiteral("ticket"), ticket}});
    });
    add("POST", QStringLiteral("/api/me/quota/refund"), [this](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* u = sessionUser(r, refusal);
        if (!u)
            return refusal;
        const QString ticket = bodyOf(r).value(QStringLiteral("ticket")).toString();
        // An unknown ticket, or one issued to another user, gets 404. Removing the ticket lets
        // each be refunded once, and used never drops below 0.
        if (m_refundTickets.value(ticket) != u->id)
            return error(404, QStringLiteral("Unknown ticket."));
        m_refundTickets.remove(ticket);
        u->used = qMax<qint64>(0, u->used - 1);
        return ok({{QStringLiteral("quota"), u->quotaJson()}});
    });

    add("POST", QStringLiteral("/api/crash"), [this](const PeerRequest& r) {
        QJsonObject report = bodyOf(r);
        PeerReply refusal;
        // As with support tickets, a valid session only adds "userId"; a crash report is always
        // stored.
        if (r.hasHeader("Authorization")) {
            if (FakeUser* u = sessionUser(r, refusal))
                report.insert(QStringLiteral("userId"), u->id);
        }
        addCrashReport(report);
        return ok();
    });
}

void FakeHostedService::addStaffRoutes()
{
    // The signed-in staff member, or the refusal.
    const auto staff = [this](const PeerRequest& r, PeerReply& refusal) -> FakeUser* {
        // A missing session keeps the 401 refusal; a signed-in user who is not staff gets 403.
        FakeUser* u = sessionUser(r, refusal);
        if (u && !isStaff(*u)) {
            refusal = error(403, QStringLiteral("Staff only."));
            return nullptr;
        }
        return u;
    };
    const auto withQuota = [](const FakeUser& u) {
        QJsonObject json = u.toJson();
        json.insert(QStringLiteral("quota"), u.quotaJson());
        return ok({{QStringLiteral("user"), json}});
    };
    add("GET", QStringLiteral("/api/admin/user"), [this, staff, withQuota](const PeerRequest& r) {
        PeerReply refusal;
        if (!staff(r, refusal))
            return refusal;
        // Read as a web server reads a form field: an unencoded "+" is a blank.
        const QString login = r.formItem(QStringLiteral("login"));
        FakeUser* target = findLogin(login);
        return target ? withQuota(*target) : error(404, QStringLiteral("No such user."));
    });
    add("POST", QStringLiteral("/api/admin/premium"), [this, staff, withQuota](const PeerRequest& r) {
        PeerReply refusal;
        if (!staff(r, refusal))
            return refusal;
        const QJsonObject body = bodyOf(r);
        FakeUser* target = findLogin(body.value(QStringLiteral("login")).toString());
        if (!target)
            return error(404, QStringLiteral("No such user."));
        // Any positive "days" turns premium on and anything else turns it off; no expiry is kept.
        target->premium = body.value(QStringLiteral("days")).toInteger() > 0;
        return withQuota(*target);
    });
    add("POST", QStringLiteral("/api/admin/role"), [this, staff, withQuota](const PeerRequest& r) {
        PeerReply refusal;
        FakeUser* me = staff(r, refusal);
        if (!me)
            return refusal;
        const QJsonObject body = bodyOf(r);
        FakeUser* target = findLogin(body.value(QStringLiteral("login")).toString());
        if (!target)
            return error(404, QStringLiteral("No such user."));
        // The target is looked up first, so an admin gets 404 for an unknown login and 403
        // otherwise. Any role string is accepted.
        if (me->role != QLatin1String("owner"))
            return error(403, QStringLiteral("Only the owner can change roles."));
        target->role = body.value(QStringLiteral("role")).toString();
        return withQuota(*target);
    });
    add("GET", QStringLiteral("/api/admin/staff"), [this, staff](const PeerRequest& r) {
        PeerReply refusal;
        if (!staff(r, refusal))
            return refusal;
        QJsonArray users;
        for (const FakeUser& u : m_users) {
            if (isStaff(u))
                users.append(u.toJson());
        }
        return ok({{QStringLiteral("users"), users}});
    });
    add("GET", QStringLiteral("/api/admin/crashes"), [this, staff](const PeerRequest& r) {
        PeerReply refusal;
        if (!staff(r, refusal))
            return refusal;
        QJsonArray crashes;
        for (const QJsonObject& c : m_crashes)
            crashes.append(c);
        return ok({{QStringLiteral("crashes"), crashes}});
    });
    add("GET", QStringLiteral("/api/admin/feedback"), [this, staff](const PeerRequest& r) {
        PeerReply refusal;
        if (!staff(r, refusal))
            return refusal;
        QJsonArray feedback;
        for (const QJsonObject& t : m_tickets)
            feedback.append(t);
        return ok({{QStringLiteral("feedback"), feedback}});
    });
    add("POST", QStringLiteral("/api/admin/crashes/delete"), [this, staff](const PeerRequest& r) {
        PeerReply refusal;
        if (!staff(r, refusal))
            return refusal;
        const QJsonObject body = bodyOf(r);
        // "all" clears every report. Otherwise only reports whose id equals the body's "id" go,
        // and a miss still answers ok.
        if (body.value(QStringLiteral("all")).toBool())
            m_crashes.clear();
        else
            m_crashes.removeIf([&](const QJsonObject& c) {
                return c.value(QStringLiteral("id")) == body.value(QStringLiteral("id"));
            });
        return ok();
    });
}

void FakeHostedService::addUpdateRoutes()
{
    // The version answer is sent exactly as set, {"update": false} by default.
    add("GET", QStringLiteral("/api/app/version"), [this](const PeerRequest&) { return ok(m_versionAnswer); });
    add("GET", QStringLiteral("/api/app/changelog"), [this](const PeerRequest&) {
        // An array is sent as is. Any value that is not an array is sent through toObject, so
        // anything other than an object becomes {}.
        const QJsonDocument doc =
            m_changelog.isArray() ? QJsonDocument(m_changelog.toArray()) : QJsonDocument(m_changelog.toObject());
        return PeerReply::with(200, doc.toJson(QJsonDocument::Compact), "application/json");
    });
}

} // namespace tavix::test
