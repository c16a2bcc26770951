#include "services/store/SettingsService.h"

#include <QJsonDocument>

#include "services/store/PrefKeys.h"

QString SettingsService::activeProfile(const PreferencesStore& store)
{
    return store.get(PrefKeys::activeProfile);
}

QString SettingsService::key(const QString& base) const
{
    return base + QLatin1Char('_') + pid();
}

QJsonObject SettingsService::readMap(const QString& base) const
{
    const std::optional<QString> text = prefs().getString(key(base));
    if (!text)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void SettingsService::writeMap(const QString& base, const QJsonObject& map) const
{
    prefs().setString(key(base), QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
}

std::optional<QString> SettingsService::getMusicDirectory() const
{
    return prefs().getString(PrefKeys::musicDirectory);
}

void SettingsService::setMusicDirectory(const std::optional<QString>& folder) const
{
    const QString trimmed = folder ? folder->trimmed() : QString();
    if (trimmed.isEmpty())
        prefs().remove(PrefKeys::musicDirectory);
    else
        prefs().setString(PrefKeys::musicDirectory, trimmed);
}

std::optional<QString> SettingsService::getRaw(const QString& key) const
{
    return prefs().getString(key);
}

void SettingsService::setRaw(const QString& key, const QString& text) const
{
    prefs().setString(key, text);
}
