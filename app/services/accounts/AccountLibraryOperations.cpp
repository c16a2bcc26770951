// Library sync, download quota and the staff operations.
#include "services/accounts/AccountService.h"

#include <QJsonArray>
#include <QUrl>

#include "models/json/JsonRead.h"
#include "services/accounts/StaleLibraryError.h"

namespace {
const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");

// A non-number or an absent member gives the fallback; for example "rev": 7.9 reads as 7 once the
// fraction is dropped.
qint64 wholeNumber(const nlohmann::ordered_json& value, qint64 fallback)
{
    return JsonRead::truncatedNumber(JsonText::toQt(value)).value_or(fallback);
}

DownloadQuota requiredQuota(const nlohmann::ordered_json& answer)
{
    // Unlike staffUser, a quota answer without a "quota" object is an error, thrown as
    // JsonFormatError and not as AccountException.
    const nlohmann::ordered_json quota = JsonText::member(answer, "quota");
    if (!quota.is_object())
        throw JsonFormatError("the answer has no quota object");
    return DownloadQuota::fromJson(JsonText::toQt(quota).toObject());
}

// The elements of a list member that are objects, in order; absent counts as empty.
QList<QJsonObject> objectsOf(const nlohmann::ordered_json& answer, const QString& member)
{
    QList<QJsonObject> objects;
    const nlohmann::ordered_json list = JsonText::member(answer, JsonText::utf8(member));
    if (!list.is_array())
        return objects;
    for (const nlohmann::ordered_json& item : list) {
        if (item.is_object())
            objects.append(JsonText::toQt(item).toObject());
    }
    return objects;
}

// The library of an answer: its "library" when that is an object, and its revision.
LibraryRead libraryOf(const nlohmann::ordered_json& answer)
{
    LibraryRead read;
    const nlohmann::ordered_json library = JsonText::member(answer, "library");
    // A library that is absent or not an object stays none, and a missing rev reads as 0.
    if (library.is_object())
        read.library = library;
    read.rev = wholeNumber(JsonText::member(answer, "rev"), 0);
    return read;
}
} // namespace

QCoro::Task<LibraryRead> AccountService::fetchLibrary()
{
    // authed needs the active account's token; without one the task fails with err_not_signed_in.
    auto request = authed(kGet, QStringLiteral("/api/me/library"));
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return libraryOf(answer);
}

QCoro::Task<qint64> AccountService::pushLibrary(nlohmann::ordered_json library, qint64 baseRev)
{
    // The whole library is sent with the revision it was based on, so the service can answer a
    // push made against an older revision with 409.
    auto request = authed(kPost, QStringLiteral("/api/me/library"),
        nlohmann::ordered_json::object({
            {QStringLiteral("library"), std::move(library)},
            {QStringLiteral("baseRev"), baseRev},
        }));
    nlohmann::ordered_json answer;
    try {
        answer = co_await std::move(request);
    } catch (const AccountException& error) {
        // Only a 409 becomes StaleLibraryError, carrying the library and revision read from the
        // error body; a missing body reads as an empty object, giving no library and rev 0. Every
        // other failure is rethrown unchanged.
        if (error.status != 409)
            throw;
        throw StaleLibraryError(error, libraryOf(error.body.value_or(nlohmann::ordered_json::object())));
    }
    // When the answer has no usable rev, the new revision is taken as baseRev + 1, so 41 becomes
    // 42.
    co_return wholeNumber(JsonText::member(answer, "rev"), baseRev + 1);
}

QCoro::Task<DownloadQuota> AccountService::downloadQuota()
{
    auto request = authed(kGet, QStringLiteral("/api/me/quota"));
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return requiredQuota(answer);
}

QCoro::Task<QuotaConsumption> AccountService::consumeDownload(DownloadKind kind)
{
    auto request = authed(kPost, QStringLiteral("/api/me/quota/consume"),
        nlohmann::ordered_json::object({{QStringLiteral("kind"), downloadKindName(kind)}}));
    const nlohmann::ordered_json answer = co_await std::move(request);
    // The ticket is kept only when it is a string; it is what refundDownload later takes.
    QuotaConsumption result{requiredQuota(answer), std::nullopt};
    const nlohmann::ordered_json ticket = JsonText::member(answer, "ticket");
    if (ticket.is_string())
        result.ticket = JsonText::text(ticket);
    co_return result;
}

QCoro::Task<std::optional<DownloadQuota>> AccountService::refundDownload(QString ticket)
{
    std::optional<nlohmann::ordered_json> answer;
    // The request is made inside the try, so err_not_signed_in and every other AccountException
    // become none. A success answer without a quota object still throws JsonFormatError from
    // requiredQuota, outside the try.
    try {
        auto request = authed(kPost, QStringLiteral("/api/me/quota/refund"),
            nlohmann::ordered_json::object({{QStringLiteral("ticket"), ticket}}));
        answer = co_await std::move(request);
    } catch (const AccountException&) {
        co_return std::nullopt;
    }
    co_return requiredQuota(*answer);
}

QCoro::Task<StaffLookup> AccountService::adminLookup(QString login)
{
    // toPercentEncoding also encodes "+", which a query would otherwise read as a blank.
    const QString query = QString::fromLatin1(QUrl::toPercentEncoding(login.trimmed()));
    // The login is trimmed and percent-encoded, so "a+b " is sent as "a%2Bb".
    auto request = authed(kGet, QStringLiteral("/api/admin/user?login=") + query);
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return staffUser(answer);
}

QCoro::Task<StaffLookup> AccountService::adminPremium(QString login, qint64 days)
{
    // The answer goes through staffUser, so one without a user object throws err_bad_response.
    auto request = authed(kPost, QStringLiteral("/api/admin/premium"),
        nlohmann::ordered_json::object({
            {QStringLiteral("login"), login},
            {QStringLiteral("days"), days},
        }));
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return staffUser(answer);
}

QCoro::Task<StaffLookup> AccountService::adminSetRole(QString login, QString role)
{
    auto request = authed(kPost, QStringLiteral("/api/admin/role"),
        nlohmann::ordered_json::object({
            {QStringLiteral("login"), login},
            {QStringLiteral("role"), role},
        }));
    const nlohmann::ordered_json answer = co_await std::move(request);
    co_return staffUser(answer);
}

QCoro::Task<QList<AppUser>> AccountService::adminStaff()
{
    auto request = authed(kGet, QStringLiteral("/api/admin/staff"));
    const nlohmann::ordered_json answer = co_await std::move(request);
    QList<AppUser> users;
    // Elements of "users" that are not objects are skipped, and an absent or non-array member
    // gives an empty list; crashes and feedback below are read the same way.
    for (const QJsonObject& object : objectsOf(answer, QStringLiteral("users")))
        users.append(AppUser::fromJson(object));
    co_return users;
}

QCoro::Task<QList<CrashReport>> AccountService::adminCrashes()
{
    auto request = authed(kGet, QStringLiteral("/api/admin/crashes"));
    const nlohmann::ordered_json answer = co_await std::move(request);
    QList<CrashReport> reports;
    for (const QJsonObject& object : objectsOf(answer, QStringLiteral("crashes")))
        reports.append(CrashReport::fromJson(object));
    co_return reports;
}

QCoro::Task<QList<FeedbackItem>> AccountService::adminFeedback()
{
    auto request = authed(kGet, QStringLiteral("/api/admin/feedback"));
    const nlohmann::ordered_json answer = co_await std::move(request);
    QList<FeedbackItem> items;
    for (const QJsonObject& object : objectsOf(answer, QStringLiteral("feedback")))
        items.append(FeedbackItem::fromJson(object));
    co_return items;
}

QCoro::Task<> AccountService::adminDeleteCrashes(std::optional<QString> id)
{
    // With an id only that crash report is named; without one the body asks for all of them.
    nlohmann::ordered_json body = id ? nlohmann::ordered_json::object({{QStringLiteral("id"), *id}})
                                     : nlohmann::ordered_json::object({{QStringLiteral("all"), true}});
    auto request = authed(kPost, QStringLiteral("/api/admin/crashes/delete"), std::move(body));
    // The answer is awaited only for success or failure, and its contents are ignored.
    co_await std::move(request);
}
