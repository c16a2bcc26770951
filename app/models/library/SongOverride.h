#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "models/json/JsonText.h"

// The user's edit of a local song's tags and cover, keyed by song id. A member that is not
// held keeps the song's own value.
struct SongOverride {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> cover; // path of a cover image file

    // Members that are set, in the order title, artist, album, cover.
    nlohmann::ordered_json toJson() const;
    // Members that are absent, null or not text are not held.
    static SongOverride fromJson(const QJsonObject& json);
};
