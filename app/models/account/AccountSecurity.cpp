/*
 * Reads the account's security overview from the service's JSON leniently. Wrong-typed members
 * become defaults or no value, sessions that are not objects are skipped, and none of the readers
 * used here throws.
 */
#include "models/account/AccountSecurity.h"

#include <QJsonArray>

#include "models/json/JsonRead.h"

namespace {

// Empty text or a non-string gives no value, which keeps userAgent non-empty whenever it is
// present.
std::optional<QString> nonEmptyText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

} // namespace

AccountSecurity AccountSecurity::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    AccountSecurity security;
    security.emailVerified = isTrue(json.value(QStringLiteral("emailVerified")));
    security.passwordChangedMs = truncatedNumber(json.value(QStringLiteral("passwordChangedAt")));
    // A missing or non-numeric count reads as 0, and 3.7 truncates to 3.
    security.trustedDevices = truncatedNumber(json.value(QStringLiteral("trustedDevices"))).value_or(0);
    // toArray on a non-array gives an empty array, so a missing "sessions" leaves the list empty.
    for (const QJsonValue& element : json.value(QStringLiteral("sessions")).toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        AccountSession session;
        // toString gives "" for a non-string id or ip instead of failing.
        session.id = entry.value(QStringLiteral("id")).toString();
        session.current = isTrue(entry.value(QStringLiteral("current")));
        session.userAgent = nonEmptyText(entry, QStringLiteral("ua"));
        session.ip = entry.value(QStringLiteral("ip")).toString();
        session.lastSeenMs = truncatedNumber(entry.value(QStringLiteral("lastSeen")));
        security.sessions.append(session);
    }
    return security;
}
