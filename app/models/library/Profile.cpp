/*
 * Writes a profile as id, name and createdAt in that order and reads it back, leaving member type
 * checks to the JsonRead helpers.
 */
#include "models/library/Profile.h"

#include "models/json/JsonRead.h"

nlohmann::ordered_json Profile::toJson() const
{
    return nlohmann::ordered_json::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("createdAt"), JsonRead::formatDateTime(createdAt)},
    });
}

Profile Profile::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    Profile p;
    p.id = text(json, QStringLiteral("id"));
    p.name = text(json, QStringLiteral("name"));
    p.createdAt = optDateTime(json, QStringLiteral("createdAt"));
    return p;
}
