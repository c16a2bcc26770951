#pragma once

#include <QJsonObject>
#include <QString>

#include "services/store/SettingKey.h"

class LibraryChanges;
class PreferencesStore;
class SettingsService;

// What the library's store handles share: the preferences store, the library's change counter
// and the active profile's scoped keys and maps. Copies share both references.
class ProfileStoreHandle {
public:
    ProfileStoreHandle(PreferencesStore& store, LibraryChanges& changes) : m_store(store), m_changes(changes) {}

protected:
    SettingsService profile() const;
    template <typename T>
    SettingKey<T> key(const SettingKey<T>& base) const
    {
        return base.scoped(profileId());
    }
    QString profileId() const;
    QJsonObject readMap(const SettingKey<QString>& base) const;
    void writeMap(const SettingKey<QString>& base, const QJsonObject& map) const;
    PreferencesStore& prefs() const { return m_store; }
    // Raises the library's change counter.
    void changed() const;

    PreferencesStore& m_store;
    LibraryChanges& m_changes;
};
