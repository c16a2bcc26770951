#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "models/json/JsonText.h"

// The profile's alarm: {"enabled", "hour", "minute", "days" (1 = Monday .. 7 = Sunday),
// "playlistId" ("" for all songs)}. Kept as JSON so that members we do not know pass through.
class AlarmSettings {
public:
    // enabled false, 08:00, every day, no playlist.
    AlarmSettings();
    // The defaults with every stored member put over them.
    static AlarmSettings fromStored(const QJsonObject& stored);

    const QJsonObject& toJsonObject() const { return m_json; }
    // The known members first, in their fixed order, then the others.
    nlohmann::ordered_json toJson() const;
    // A copy with the patch's members put over this one.
    AlarmSettings patched(const QJsonObject& patch) const;

    // True only for the JSON boolean true.
    bool enabled() const;
    // These throw JsonFormatError when the stored member has the wrong type.
    int hour() const;
    int minute() const;
    QList<int> days() const;
    QString playlistId() const;

private:
    QJsonObject m_json;
};
