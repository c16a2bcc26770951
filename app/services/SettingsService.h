#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "services/LibraryChanges.h"
#include "services/PreferencesStore.h"

// One saved music server.
struct SavedServer {
    QString name;
    QString url; // normalised
};

// The stateless facade over the preferences store. Library data lives under keys scoped to the
// active profile; every call reads the store afresh and every write replaces the whole value.
// Calls complete synchronously (the store is in memory and writes through); a write the store
// refuses throws PreferencesError.
class SettingsService {
public:
    SettingsService() = default;

    // The process-wide change counter of liked songs and playlists.
    static LibraryChanges& libraryChanges() { return LibraryChanges::instance(); }

    // The active profile id, or "default" before any profile is active.
    static QString pid();
    // base + "_" + the active profile id.
    static QString key(const QString& base);

    // The JSON object under key(base); absent, broken or non-object text reads as empty.
    QJsonObject readMap(const QString& base) const;
    void writeMap(const QString& base, const QJsonObject& map) const;

    // Music folder, playback and sync settings.
    std::optional<QString> getMusicDirectory() const;
    void setMusicDirectory(const std::optional<QString>& folder) const;
    std::optional<double> getVolume() const;
    void setVolume(double volume) const;
    int getFadeSeconds() const;
    void setFadeSeconds(int seconds) const;
    bool getSyncEnabled() const;
    void setSyncEnabled(bool on) const;
    bool isLibraryMigratedV2() const;
    void setLibraryMigratedV2() const;
    std::optional<QString> getRaw(const QString& key) const;
    void setRaw(const QString& key, const QString& text) const;

    // Music server.
    QString getServerAddress() const;
    void setServerAddress(const QString& address) const;
    std::optional<QString> getDefaultServer() const;
    void setDefaultServer(const QString& address) const;
    QList<SavedServer> getSavedServers() const;
    void addSavedServer(const QString& name, const QString& url, bool makeDefault = false) const;
    void removeSavedServer(const QString& url) const;

    static QString normalizeServerUrl(const QString& address);
    static bool isLocalServer(const QString& host);

    // Library data (liked songs, playlists, local songs, overrides, statistics) is built on
    // the helpers above in its own files.

protected:
    static PreferencesStore& prefs() { return PreferencesStore::shared(); }
    static void changed() { libraryChanges().bump(); }

private:
    void storeSavedServers(const QList<SavedServer>& servers) const;
};
