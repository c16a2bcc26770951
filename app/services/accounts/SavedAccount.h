#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

#include "models/account/AppUser.h"
#include "models/json/JsonText.h"

// One signed-in account: the user and the bearer token the service issued at sign-in.
struct SavedAccount {
    AppUser user;
    QString token;

    // {"user": AppUser.toJson, "token": token}
    nlohmann::ordered_json toJson() const;
    // None unless the value is an object with a text "token" and an object "user"; a user member
    // of the wrong type throws JsonFormatError.
    static std::optional<SavedAccount> fromJson(const QJsonValue& json);
};
