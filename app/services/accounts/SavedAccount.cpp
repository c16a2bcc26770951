/*
 * Converts a saved account to and from JSON: the user and the token sit under fixed keys, and
 * reading gives none when the shape does not match.
 */
#include "services/accounts/SavedAccount.h"

#include <QJsonObject>

nlohmann::ordered_json SavedAccount::toJson() const
{
    return nlohmann::ordered_json::object({
        {QStringLiteral("user"), user.toJson()},
        {QStringLiteral("token"), token},
    });
}

std::optional<SavedAccount> SavedAccount::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue token = o.value(QStringLiteral("token"));
    const QJsonValue user = o.value(QStringLiteral("user"));
    // Both members are checked before AppUser::fromJson runs, so a missing token yields none.
    if (!token.isString() || !user.isObject())
        return std::nullopt;
    return SavedAccount{AppUser::fromJson(user.toObject()), token.toString()};
}
