#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/json/JsonText.h"

// A user playlist. Playlists are compared by id.
struct Playlist {
    QString id; // "pl_" + microseconds at creation
    QString name;
    QStringList songIds; // playlist order; local and server ids mixed
    std::optional<QDateTime> createdAt;
    std::optional<QString> coverPath;

    struct Changes {
        std::optional<QString> name;
        std::optional<QStringList> songIds;
        std::optional<QString> coverPath;
        bool clearCover = false;
    };
    // A copy with the given fields replaced; id and creation time are always kept.
    Playlist copyWith(const Changes& changes) const;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError on a member of the wrong type.
    static Playlist fromJson(const QJsonObject& json);
};
