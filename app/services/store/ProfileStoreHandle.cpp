/*
 * Gives library store handles scoped access to the active profile. Nothing is cached: each call
 * builds a new SettingsService over the shared store and the change counter.
 */
#include "services/store/ProfileStoreHandle.h"

#include "services/store/LibraryChanges.h"
#include "services/store/SettingsService.h"

SettingsService ProfileStoreHandle::profile() const
{
    return SettingsService(m_store, m_changes);
}

QString ProfileStoreHandle::profileId() const
{
    return profile().pid();
}

QJsonObject ProfileStoreHandle::readMap(const SettingKey<QString>& base) const
{
    return profile().readMap(base);
}

void ProfileStoreHandle::writeMap(const SettingKey<QString>& base, const QJsonObject& map) const
{
    profile().writeMap(base, map);
}

void ProfileStoreHandle::changed() const
{
    m_changes.bump();
}
