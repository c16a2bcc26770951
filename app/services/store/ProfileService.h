#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "models/library/Profile.h"

class PreferencesStore;

// The library profiles and the active one, whose id scopes every library key. The only writer
// of "active_profile". Each signed-in account gets a profile of its own.
class ProfileService : public QObject {
    Q_OBJECT
public:
    explicit ProfileService(PreferencesStore& store, QObject* parent = nullptr);

    QList<Profile> profiles() const { return m_profiles; }
    std::optional<Profile> active() const { return m_active; }

    // Reads the profiles and the active one; the first run makes a "Varsayılan" profile and
    // hands it the library written before any profile existed. Throws JsonFormatError when the
    // stored list is broken, leaving the state as it was.
    void load();
    // Activates a listed profile (compared by id); an unlisted one changes nothing.
    void setActive(const Profile& profile);
    // Finds or makes the profile of a signed-in account and activates it.
    void useForAccount(const QString& accountId, const QString& name);
    // Appends a new profile (a blank name gives "Varsayılan") and stores the list.
    Profile create(const QString& name, bool activate = false);

    static const QString defaultName;

Q_SIGNALS:
    void changed();

private:
    static Profile makeProfile(const QString& name);
    void add(const Profile& profile, bool activate);
    void saveProfiles() const;
    void adoptDefaultLibrary(const QString& profileId);

    PreferencesStore& m_store;
    QList<Profile> m_profiles;
    std::optional<Profile> m_active;
};
