/*
 * Reads a staff-facing feedback item without throwing: values of any type are written out as text,
 * and only absent or null members become empty optionals.
 */
#include "models/account/FeedbackItem.h"

#include "models/json/JsonRead.h"

namespace {

// Unlike optText it never throws: a number 7 gives "7".
std::optional<QString> presentText(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return JsonRead::anyAsText(value);
}

} // namespace

FeedbackItem FeedbackItem::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    FeedbackItem item;
    item.id = anyAsText(json.value(QStringLiteral("id")));
    // A missing or null topic becomes "other", but an empty string stays empty.
    item.topic = presentText(json, "topic").value_or(QStringLiteral("other"));
    item.name = anyAsText(json.value(QStringLiteral("name")));
    item.user = presentText(json, "user");
    item.email = presentText(json, "email");
    item.message = anyAsText(json.value(QStringLiteral("message")));
    // createdAt keeps only JSON numbers, truncated toward zero.
    item.createdAtMs = truncatedNumber(json.value(QStringLiteral("createdAt")));
    return item;
}
