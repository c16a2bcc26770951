/*
 * Ties a preferences store and the library's change counter to a host object so that views below
 * it can reach them. of() and activeProfileOf() search upward from a view for the nearest scope.
 * The destructor detaches the scope so that an outer one is found again.
 */
#include "services/store/SettingsScope.h"

#include <stdexcept>

#include "services/common/ScopeLookup.h"
#include "services/store/SettingsService.h"

SettingsScope::SettingsScope(PreferencesStore& store, LibraryChanges& changes, QObject* host)
    : QObject(ScopeLookup<SettingsScope>::hostFor(host)), m_store(&store), m_changes(&changes)
{}

SettingsScope::~SettingsScope()
{
    // Off the host first: the scope this one covered there is in force again.
    setParent(nullptr);
}

SettingsService SettingsScope::of(const QObject* context)
{
    const SettingsScope* scope = ScopeLookup<SettingsScope>::nearest(context);
    // The QPointer members read as null once the store or counter is destroyed, so a scope that
    // outlived them throws instead of handing out dangling references.
    if (!scope || !scope->m_store || !scope->m_changes)
        throw std::logic_error("SettingsScope.of: no SettingsScope above this view");
    return SettingsService(*scope->m_store, *scope->m_changes);
}

QString SettingsScope::activeProfileOf(const QObject* context)
{
    const SettingsScope* scope = ScopeLookup<SettingsScope>::nearest(context);
    return scope && scope->m_store ? SettingsService::activeProfile(*scope->m_store) : QString();
}
