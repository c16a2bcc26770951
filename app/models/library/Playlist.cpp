/*
 * Holds a playlist's copy-on-change update and its JSON forms; toJson writes the stored form that
 * fromJson reads back.
 */
#include "models/library/Playlist.h"

#include <QJsonArray>

#include "models/json/JsonRead.h"

Playlist Playlist::copyWith(const Changes& changes) const
{
    // Starting from a full copy carries id and createdAt over untouched.
    Playlist copy = *this;
    if (changes.name)
        copy.name = *changes.name;
    if (changes.songIds)
        copy.songIds = *changes.songIds;
    if (changes.coverPath)
        copy.coverPath = changes.coverPath;
    // clearCover is applied last, so setting a cover and clearing it in the same call leaves none.
    if (changes.clearCover)
        copy.coverPath.reset();
    return copy;
}

nlohmann::ordered_json Playlist::toJson() const
{
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const QString& songId : songIds)
        ids.push_back(songId);
    nlohmann::ordered_json json = nlohmann::ordered_json::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("songIds"), std::move(ids)},
        {QStringLiteral("createdAt"), JsonRead::formatDateTime(createdAt)},
    });
    // Without a cover the member is left out rather than written as null.
    if (coverPath)
        json["coverPath"] = *coverPath;
    return json;
}

Playlist Playlist::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    Playlist p;
    p.id = text(json, QStringLiteral("id"));
    p.name = text(json, QStringLiteral("name"));
    const QJsonValue ids = json.value(QStringLiteral("songIds"));
    if (ids.isArray()) {
        for (const QJsonValue& v : ids.toArray()) {
            // Non-text ids in the list are skipped silently, while a songIds that is not a list at
            // all throws.
            if (v.isString())
                p.songIds.append(v.toString());
        }
    } else if (!ids.isUndefined() && !ids.isNull()) {
        throw JsonFormatError("\"songIds\" is not a list");
    }
    p.createdAt = optDateTime(json, QStringLiteral("createdAt"));
    p.coverPath = optText(json, QStringLiteral("coverPath"));
    return p;
}
