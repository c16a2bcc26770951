#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/settings/AlarmSettings.h"
#include "models/library/ListeningStats.h"
#include "models/library/LocalSong.h"
#include "models/library/Playlist.h"
#include "models/library/Song.h"
#include "models/library/SongOverride.h"
#include "services/store/LibraryChanges.h"
#include "services/store/LibraryCollections.h"
#include "services/store/LibraryRecords.h"
#include "services/store/PlayStatistics.h"
#include "services/store/PreferencesStore.h"
#include "services/store/ServerSettings.h"

// A cheap handle on the preferences store and the library's change counter it was made from;
// copies share both. It gives the parts the stored data is kept in (the song records, the
// collections, the statistics, the servers); library data lives under keys scoped to the
// active profile. Every call reads the store afresh and every write replaces the whole value.
// Calls complete synchronously (the store is in memory and writes through); a write the store
// refuses throws PreferencesError. Settings are read and written on the store by their keys.
class SettingsService {
public:
    SettingsService(PreferencesStore& store, LibraryChanges& changes) : m_store(&store), m_changes(&changes) {}

    PreferencesStore& store() const { return *m_store; }
    // The change counter of liked songs and playlists.
    LibraryChanges& libraryChanges() const { return *m_changes; }

    // The active profile id, or "default" before any profile is active.
    QString pid() const { return activeProfile(*m_store); }
    static QString activeProfile(const PreferencesStore& store);
    // The setting kept for the active profile.
    template <typename T>
    SettingKey<T> key(const SettingKey<T>& base) const
    {
        return base.scoped(pid());
    }

    // The JSON object under key(base); absent, broken or non-object text reads as empty.
    QJsonObject readMap(const SettingKey<QString>& base) const;
    void writeMap(const SettingKey<QString>& base, const QJsonObject& map) const;

    // The music folder (trimmed; an empty one is removed).
    std::optional<QString> getMusicDirectory() const;
    void setMusicDirectory(const std::optional<QString>& folder) const;

    // The music server settings.
    ServerSettings servers() const { return ServerSettings(*m_store); }

    // The local songs' records, and the liked songs and playlists.
    LibraryRecords records() const { return LibraryRecords(*m_store, *m_changes); }
    LibraryCollections collections() const { return LibraryCollections(*m_store, *m_changes); }

    // Play statistics, history and small lists.
    PlayStatistics statistics() const { return PlayStatistics(*m_store, *m_changes); }

private:
    PreferencesStore& prefs() const { return *m_store; }

    PreferencesStore* m_store;
    LibraryChanges* m_changes;
};
