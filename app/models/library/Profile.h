#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "models/json/JsonText.h"

// A library profile; the active one scopes all library data.
struct Profile {
    QString id; // "profile_" + milliseconds at creation
    QString name;
    std::optional<QDateTime> createdAt;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError on a member of the wrong type.
    static Profile fromJson(const QJsonObject& json);
};
