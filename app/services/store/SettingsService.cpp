/*
 * Holds the store-level helpers the other SettingsService parts build on: the active profile
 * lookup, a JSON object kept as compact text under a profile-scoped key, and the music folder,
 * which is stored under its unscoped key.
 */
#include "services/store/SettingsService.h"

#include <QJsonDocument>

#include "services/store/PrefKeys.h"

QString SettingsService::activeProfile(const PreferencesStore& store)
{
    return store.get(PrefKeys::activeProfile);
}

QJsonObject SettingsService::readMap(const SettingKey<QString>& base) const
{
    const std::optional<QString> text = prefs().find(key(base));
    if (!text)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void SettingsService::writeMap(const SettingKey<QString>& base, const QJsonObject& map) const
{
    prefs().set(key(base), QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
}

std::optional<QString> SettingsService::getMusicDirectory() const
{
    return prefs().find(PrefKeys::musicDirectory);
}

void SettingsService::setMusicDirectory(const std::optional<QString>& folder) const
{
    const QString trimmed = folder ? folder->trimmed() : QString();
    // A null, empty or whitespace-only folder removes the setting, so getMusicDirectory then reads
    // it as unset.
    if (trimmed.isEmpty())
        prefs().remove(PrefKeys::musicDirectory);
    else
        prefs().set(PrefKeys::musicDirectory, trimmed);
}
