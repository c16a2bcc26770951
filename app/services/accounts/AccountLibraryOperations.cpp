// Library sync, download quota and the staff operations.
#include "services/accounts/AccountService.h"

#include <QJsonArray>
#include <QUrl>

#include "models/json/JsonRead.h"

namespace {
const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");

qint64 wholeNumber(const OrderedJson& value, qint64 fallback)
{
    return JsonRead::truncatedNumber(value.leaf()).value_or(fallback);
}

DownloadQuota requiredQuota(const OrderedJson& answer)
{
    const OrderedJson quota = answer.value(QStringLiteral("quota"));
    if (!quota.isObject())
        throw JsonFormatError("the answer has no quota object");
    return DownloadQuota::fromJson(quota.toJsonValue().toObject());
}

// The elements of a list member that are objects, in order; absent counts as empty.
QList<QJsonObject> objectsOf(const OrderedJson& answer, const QString& member)
{
    QList<QJsonObject> objects;
    const OrderedJson list = answer.value(member);
    if (!list.isArray())
        return objects;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).isObject())
            objects.append(list.at(i).toJsonValue().toObject());
    }
    return objects;
}
} // namespace

QCoro::Task<LibraryRead> AccountService::fetchLibrary()
{
    auto request = authed(kGet, QStringLiteral("/api/me/library"));
    const OrderedJson answer = co_await std::move(request);
    LibraryRead read;
    const OrderedJson library = answer.value(QStringLiteral("library"));
    if (library.isObject())
        read.library = library;
    read.rev = wholeNumber(answer.value(QStringLiteral("rev")), 0);
    co_return read;
}

QCoro::Task<qint64> AccountService::pushLibrary(OrderedJson library, qint64 baseRev)
{
    auto request = authed(kPost, QStringLiteral("/api/me/library"),
        OrderedJson::object({
            {QStringLiteral("library"), std::move(library)},
            {QStringLiteral("baseRev"), baseRev},
        }));
    const OrderedJson answer = co_await std::move(request);
    co_return wholeNumber(answer.value(QStringLiteral("rev")), baseRev + 1);
}

QCoro::Task<DownloadQuota> AccountService::downloadQuota()
{
    auto request = authed(kGet, QStringLiteral("/api/me/quota"));
    const OrderedJson answer = co_await std::move(request);
    co_return requiredQuota(answer);
}

QCoro::Task<QuotaConsumption> AccountService::consumeDownload(DownloadKind kind)
{
    auto request = authed(kPost, QStringLiteral("/api/me/quota/consume"),
        OrderedJson::object({{QStringLiteral("kind"), downloadKindName(kind)}}));
    const OrderedJson answer = co_await std::move(request);
    QuotaConsumption result{requiredQuota(answer), std::nullopt};
    const OrderedJson ticket = answer.value(QStringLiteral("ticket"));
    if (ticket.isString())
        result.ticket = ticket.toString();
    co_return result;
}

QCoro::Task<std::optional<DownloadQuota>> AccountService::refundDownload(QString ticket)
{
    std::optional<OrderedJson> answer;
    try {
        auto request = authed(
            kPost, QStringLiteral("/api/me/quota/refund"), OrderedJson::object({{QStringLiteral("ticket"), ticket}}));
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
    auto request = authed(kGet, QStringLiteral("/api/admin/user?login=") + query);
    const OrderedJson answer = co_await std::move(request);
    co_return staffUser(answer);
}

QCoro::Task<StaffLookup> AccountService::adminPremium(QString login, qint64 days)
{
    auto request = authed(kPost, QStringLiteral("/api/admin/premium"),
        OrderedJson::object({
            {QStringLiteral("login"), login},
            {QStringLiteral("days"), days},
        }));
    const OrderedJson answer = co_await std::move(request);
    co_return staffUser(answer);
}

QCoro::Task<StaffLookup> AccountService::adminSetRole(QString login, QString role)
{
    auto request = authed(kPost, QStringLiteral("/api/admin/role"),
        OrderedJson::object({
            {QStringLiteral("login"), login},
            {QStringLiteral("role"), role},
        }));
    const OrderedJson answer = co_await std::move(request);
    co_return staffUser(answer);
}

QCoro::Task<QList<AppUser>> AccountService::adminStaff()
{
    auto request = authed(kGet, QStringLiteral("/api/admin/staff"));
    const OrderedJson answer = co_await std::move(request);
    QList<AppUser> users;
    for (const QJsonObject& object : objectsOf(answer, QStringLiteral("users")))
        users.append(AppUser::fromJson(object));
    co_return users;
}

QCoro::Task<QList<QJsonObject>> AccountService::adminCrashes()
{
    auto request = authed(kGet, QStringLiteral("/api/admin/crashes"));
    const OrderedJson answer = co_await std::move(request);
    co_return objectsOf(answer, QStringLiteral("crashes"));
}

QCoro::Task<QList<QJsonObject>> AccountService::adminFeedback()
{
    auto request = authed(kGet, QStringLiteral("/api/admin/feedback"));
    const OrderedJson answer = co_await std::move(request);
    co_return objectsOf(answer, QStringLiteral("feedback"));
}

QCoro::Task<> AccountService::adminDeleteCrashes(std::optional<QString> id)
{
    OrderedJson body =
        id ? OrderedJson::object({{QStringLiteral("id"), *id}}) : OrderedJson::object({{QStringLiteral("all"), true}});
    auto request = authed(kPost, QStringLiteral("/api/admin/crashes/delete"), std::move(body));
    co_await std::move(request);
}
