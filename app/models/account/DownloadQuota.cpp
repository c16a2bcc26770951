/*
 * Reads the download allowance from JSON. Counts are truncated numbers that default when absent or
 * not numbers, while role and premiumUntil go through the strict readers and throw on a wrong
 * type.
 */
#include "models/account/DownloadQuota.h"

#include "models/json/JsonRead.h"

DownloadQuota DownloadQuota::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    DownloadQuota q;
    q.premium = isTrue(json.value(QStringLiteral("premium")));
    q.premiumUntil = optDateTime(json, QStringLiteral("premiumUntil"));
    q.used = truncatedNumber(json.value(QStringLiteral("used"))).value_or(0);
    q.adsLeft = truncatedNumber(json.value(QStringLiteral("adsLeft"))).value_or(0);
    q.adBonus = truncatedNumber(json.value(QStringLiteral("adBonus"))).value_or(0);
    // The free daily allowance is 5 when the member is absent or not a number.
    q.freeDaily = truncatedNumber(json.value(QStringLiteral("freeDaily"))).value_or(5);
    q.limit = truncatedNumber(json.value(QStringLiteral("limit")));
    q.remaining = truncatedNumber(json.value(QStringLiteral("remaining")));
    q.role = optText(json, QStringLiteral("role"));
    const QJsonValue unlimited = json.value(QStringLiteral("unlimited"));
    // Without a boolean "unlimited", premium accounts count as unlimited and others do not.
    q.unlimited = unlimited.isBool() ? unlimited.toBool() : q.premium;
    return q;
}
