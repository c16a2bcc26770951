#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "models/library/ListeningStats.h"
#include "models/settings/AlarmSettings.h"

class LibraryChanges;
class PreferencesStore;
class SettingsService;
struct Song;

// Play counts, play history, listening statistics, the search history and the alarm of the
// active profile. A cheap handle on the preferences store; none of these raise the library's
// change counter.
class PlayStatistics {
public:
    PlayStatistics(PreferencesStore& store, LibraryChanges& changes) : m_store(store), m_changes(changes) {}

    void recordPlay(const QString& songId) const;
    QHash<QString, qint64> getPlayCounts() const;
    void recordHistory(const QString& songId) const;
    QStringList getHistoryIds(int limit = 200) const;
    // Applies one update of the listening statistics; a broken stored value or a store error
    // drops this update and leaves the stored value as it was.
    void addListening(const Song& song, qint64 ms = 0, bool play = false) const;
    ListeningStats getListeningStats() const;
    QStringList getSearchHistory() const;
    void addSearchQuery(const QString& text) const;
    void removeSearchQuery(const QString& text) const;
    void clearSearchHistory() const;
    AlarmSettings getAlarm() const;
    void setAlarm(const AlarmSettings& alarm) const;

private:
    // The profile-scoped keys and maps.
    SettingsService profile() const;

    PreferencesStore& m_store;
    LibraryChanges& m_changes;
};
