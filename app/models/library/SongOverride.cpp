/*
 * Stores a song override as only the members it holds and reads them back.
 */
#include "models/library/SongOverride.h"

namespace {
std::optional<QString> textMember(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    // A member of the wrong type is dropped here instead of throwing.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
} // namespace

nlohmann::ordered_json SongOverride::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    const auto put = [&](const char* key, const std::optional<QString>& value) {
        // An unset member is left out, so a round trip keeps the same set of members.
        if (value)
            json[key] = *value;
    };
    put("title", title);
    put("artist", artist);
    put("album", album);
    put("cover", cover);
    return json;
}

SongOverride SongOverride::fromJson(const QJsonObject& json)
{
    return SongOverride{
        textMember(json, QStringLiteral("title")),
        textMember(json, QStringLiteral("artist")),
        textMember(json, QStringLiteral("album")),
        textMember(json, QStringLiteral("cover")),
    };
}
