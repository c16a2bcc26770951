/*
 * Keeps the library profiles and the active one in the preferences. load parses the stored JSON
 * list and resolves the stored active id against it. Every later change goes back through add and
 * saveProfiles or through setActive, and each ends in the changed signal. Account bindings are a
 * separate JSON object that maps an account id to a profile id; useForAccount reads it and extends
 * it. On a store with no profiles, load makes a first profile and copies the unscoped library keys
 * to it.
 */
#include "services/store/ProfileService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "models/library/IdClock.h"
#include "models/json/JsonRead.h"
#include "models/json/JsonText.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

namespace {
// Returns an empty object when the key is absent or its text is not a JSON object. A broken
// binding table therefore acts as no bindings and is overwritten by the next binding written.
QJsonObject readAccountProfiles(const PreferencesStore& store)
{
    const std::optional<QString> text = store.find(PrefKeys::accountProfiles);
    if (!text)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}
} // namespace

const QString ProfileService::defaultName = QStringLiteral("Varsayılan");

ProfileService::ProfileService(PreferencesStore& store, QObject* parent) : QObject(parent), m_store(store)
{}

void ProfileService::load()
{
    const QString text = m_store.get(PrefKeys::profiles);
    // The parse error and a non-array document both throw before any member is assigned, so a
    // broken list leaves m_profiles and m_active as they were. List elements that are not objects
    // are skipped.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw JsonFormatError("the stored profiles are not a JSON list");
    QList<Profile> list;
    for (const QJsonValue& v : doc.array()) {
        if (v.isObject())
            list.append(Profile::fromJson(v.toObject()));
    }

    const std::optional<QString> activeId = m_store.find(PrefKeys::activeProfile);
    m_profiles = list;
    m_active.reset();
    // An active id that names no listed profile leaves m_active empty instead of failing.
    if (activeId) {
        const auto it =
            std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&](const Profile& p) { return p.id == *activeId; });
        if (it != m_profiles.cend())
            m_active = *it;
    }

    // add with activate true stores both the list and the active id, so the next load finds a
    // non-empty list and skips this step.
    if (m_profiles.isEmpty()) {
        const Profile first = makeProfile(defaultName);
        // Library data kept before any profile existed lies under "_default"; the first
        // profile takes it over so that it does not vanish from view.
        adoptDefaultLibrary(first.id);
        add(first, true);
    }
    Q_EMIT changed();
}

void ProfileService::setActive(const Profile& profile)
{
    // The match is by id only, so a profile with a listed id but a different name is accepted and
    // stored in m_active exactly as passed.
    const bool listed =
        std::any_of(m_profiles.cbegin(), m_profiles.cend(), [&](const Profile& p) { return p.id == profile.id; });
    if (!listed)
        return;
    m_active = profile;
    m_store.set(PrefKeys::activeProfile, profile.id);
    Q_EMIT changed();
}

void ProfileService::useForAccount(const QString& accountId, const QString& name)
{
    // Loads when nothing is loaded yet; a JsonFormatError from load propagates out of this call.
    if (m_profiles.isEmpty())
        load();
    QJsonObject bindings = readAccountProfiles(m_store);
    const QJsonValue boundId = bindings.value(accountId);
    std::optional<Profile> bound;
    // A binding that is not a string, or that names a profile no longer listed, counts as unbound
    // and is replaced below.
    if (boundId.isString()) {
        const auto it = std::find_if(
            m_profiles.cbegin(), m_profiles.cend(), [&](const Profile& p) { return p.id == boundId.toString(); });
        if (it != m_profiles.cend())
            bound = *it;
    }

    if (!bound) {
        // The active profile is reused only while no account is bound to it. For example, the
        // first sign-in binds the default profile, and a second account gets a new profile named
        // after name.
        bool activeTaken = false;
        if (m_active) {
            for (auto it = bindings.begin(); it != bindings.end(); ++it)
                activeTaken = activeTaken || (it.value().isString() && it.value().toString() == m_active->id);
        }
        // create is called without activation here, so it adds and saves the profile; the switch
        // happens below through setActive, which also writes the active id.
        bound = (m_active && !activeTaken) ? *m_active : create(name);
        bindings.insert(accountId, bound->id);
        m_store.set(
            PrefKeys::accountProfiles, QString::fromUtf8(QJsonDocument(bindings).toJson(QJsonDocument::Compact)));
    }

    if (!m_active || m_active->id != bound->id)
        setActive(*bound);
}

Profile ProfileService::create(const QString& name, bool activate)
{
    const Profile profile = makeProfile(name);
    add(profile, activate);
    return profile;
}

Profile ProfileService::makeProfile(const QString& name)
{
    Profile p;
    // The id is "profile_" plus IdClock's millisecond value, so its uniqueness rests on that
    // clock.
    p.id = QStringLiteral("profile_") + QString::number(IdClock::nextMillis());
    p.name = name.trimmed().isEmpty() ? defaultName : name.trimmed();
    p.createdAt = QDateTime::currentDateTime();
    return p;
}

void ProfileService::add(const Profile& profile, bool activate)
{
    m_profiles.append(profile);
    if (activate)
        m_active = profile;
    // The list is stored before the active id, so a stored active id names a profile that is
    // already in the stored list.
    saveProfiles();
    if (activate)
        m_store.set(PrefKeys::activeProfile, profile.id);
    Q_EMIT changed();
}

void ProfileService::saveProfiles() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Profile& p : m_profiles)
        list.push_back(p.toJson());
    m_store.set(PrefKeys::profiles, JsonText::toJsonText(list));
}

void ProfileService::adoptDefaultLibrary(const QString& profileId)
{
    // For each library key base, copies base_default to base_<profileId> unless the target already
    // holds a value, so existing profile data is not overwritten. The _default entries stay in
    // place.
    for (const QString& base : PrefKeys::libraryKeys) {
        const QString target = base + QLatin1Char('_') + profileId;
        const std::optional<PrefValue> value = m_store.value(base + QStringLiteral("_default"));
        if (value && !m_store.contains(target))
            m_store.set(target, *value);
    }
}
