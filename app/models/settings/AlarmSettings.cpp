/*
 * Keeps alarm settings as a raw QJsonObject on top of defaults, so unknown members from storage
 * survive. fromStored starts from the constructor's defaults and overlays the stored members with
 * patched. The accessors read and type-check a member only when asked, throwing JsonFormatError on
 * a wrong type.
 */
#include "models/settings/AlarmSettings.h"

#include <QJsonArray>

#include "models/json/JsonRead.h"

namespace {
const QString kEnabled = QStringLiteral("enabled");
const QString kHour = QStringLiteral("hour");
const QString kMinute = QStringLiteral("minute");
const QString kDays = QStringLiteral("days");
const QString kPlaylistId = QStringLiteral("playlistId");

int wholeNumber(const QJsonValue& v, const char* what)
{
    const std::optional<qint64> n = JsonRead::truncatedNumber(v);
    if (!n)
        throw JsonFormatError(std::string(what) + " is not a number");
    return int(*n);
}
} // namespace

AlarmSettings::AlarmSettings()
{
    m_json.insert(kEnabled, false);
    m_json.insert(kHour, 8);
    m_json.insert(kMinute, 0);
    m_json.insert(kDays, QJsonArray{1, 2, 3, 4, 5, 6, 7});
    m_json.insert(kPlaylistId, QString());
}

AlarmSettings AlarmSettings::fromStored(const QJsonObject& stored)
{
    return AlarmSettings().patched(stored);
}

AlarmSettings AlarmSettings::patched(const QJsonObject& patch) const
{
    AlarmSettings copy = *this;
    for (auto it = patch.begin(); it != patch.end(); ++it)
        copy.m_json.insert(it.key(), it.value());
    return copy;
}

nlohmann::ordered_json AlarmSettings::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // The known keys go first in a fixed order. The second loop writes them again, but assigning
    // to an existing key in an ordered_json keeps its position, so only unknown keys are appended,
    // in QJsonObject's key order.
    for (const QString& key : {kEnabled, kHour, kMinute, kDays, kPlaylistId})
        json[JsonText::utf8(key)] = JsonText::fromQt(m_json.value(key));
    for (auto it = m_json.begin(); it != m_json.end(); ++it)
        json[JsonText::utf8(it.key())] = JsonText::fromQt(it.value());
    return json;
}

bool AlarmSettings::enabled() const
{
    return JsonRead::isTrue(m_json.value(kEnabled));
}

int AlarmSettings::hour() const
{
    return wholeNumber(m_json.value(kHour), "\"hour\"");
}

int AlarmSettings::minute() const
{
    return wholeNumber(m_json.value(kMinute), "\"minute\"");
}

QList<int> AlarmSettings::days() const
{
    const QJsonValue v = m_json.value(kDays);
    // Absent or null days means no days, not the default list.
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw JsonFormatError("\"days\" is not a list");
    QList<int> days;
    // A single non-numeric day makes the whole read throw.
    for (const QJsonValue& d : v.toArray())
        days.append(wholeNumber(d, "a day"));
    return days;
}

QString AlarmSettings::playlistId() const
{
    const QJsonValue v = m_json.value(kPlaylistId);
    if (v.isUndefined() || v.isNull())
        return QString();
    if (!v.isString())
        throw JsonFormatError("\"playlistId\" is not text");
    return v.toString();
}
