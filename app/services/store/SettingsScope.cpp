#include "services/store/SettingsScope.h"

#include <QCoreApplication>
#include <stdexcept>

#include "services/common/ScopeRegistry.h"
#include "services/store/SettingsService.h"

SettingsScope::SettingsScope(PreferencesStore& store, LibraryChanges& changes, QObject* host)
    : QObject(host), m_store(&store), m_changes(&changes), m_host(host ? host : QCoreApplication::instance())
{
    ScopeRegistry<SettingsScope>::add(m_host, this);
}

SettingsScope::~SettingsScope()
{
    ScopeRegistry<SettingsScope>::remove(m_host, this);
}

SettingsService SettingsScope::of(const QObject* context)
{
    const SettingsScope* scope = ScopeRegistry<SettingsScope>::nearest(context);
    if (!scope || !scope->m_store || !scope->m_changes)
        throw std::logic_error("SettingsScope.of: no SettingsScope above this view");
    return SettingsService(*scope->m_store, *scope->m_changes);
}

QString SettingsScope::activeProfileOf(const QObject* context)
{
    const SettingsScope* scope = ScopeRegistry<SettingsScope>::nearest(context);
    return scope && scope->m_store ? SettingsService::activeProfile(*scope->m_store) : QString();
}
