#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

#include "models/json/JsonText.h"

// The signed-in account as the hosted service describes it.
struct AppUser {
    QString id;
    QString name;
    QString email;
    std::optional<QString> username;
    std::optional<QString> gender;
    std::optional<QString> birthdate;
    std::optional<QString> country;
    QMap<QString, bool> privacy;
    std::optional<QString> role;
    bool premium = false;

    // "@" + user name when there is one, else the display name.
    QString handle() const;
    bool isStaff() const;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError on a member of the wrong type.
    static AppUser fromJson(const QJsonObject& json);
};
