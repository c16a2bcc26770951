#pragma once

#include <QList>
#include <QString>
#include <optional>

class PreferencesStore;

// One saved music server.
struct SavedServer {
    QString name;
    QString url; // normalised
};

// The music server settings: the address in use, the default one and the saved list, all
// kept normalised. A cheap handle on the preferences store; copies share it.
class ServerSettings {
public:
    explicit ServerSettings(PreferencesStore& store) : m_store(store) {}

    // The address in use, else the default one, else the endpoint's.
    QString getServerAddress() const;
    void setServerAddress(const QString& address) const;
    std::optional<QString> getDefaultServer() const;
    void setDefaultServer(const QString& address) const;
    QList<SavedServer> getSavedServers() const;
    void addSavedServer(const QString& name, const QString& url, bool makeDefault = false) const;
    void removeSavedServer(const QString& url) const;

    static QString normalizeServerUrl(const QString& address);
    static bool isLocalServer(const QString& host);

private:
    void storeSavedServers(const QList<SavedServer>& servers) const;

    PreferencesStore& m_store;
};
