#include "services/theme/AppThemeScope.h"

#include "services/common/ScopeRegistry.h"
#include "services/theme/ThemeController.h"

#include <QCoreApplication>
#include <stdexcept>

AppThemeScope::AppThemeScope(ThemeController* controller, QObject* host)
    : QObject(host), m_controller(controller), m_host(host ? host : QCoreApplication::instance())
{
    ScopeRegistry<AppThemeScope>::add(m_host, this);
    connect(controller, &ThemeController::changed, this, &AppThemeScope::changed);
}

AppThemeScope::~AppThemeScope()
{
    ScopeRegistry<AppThemeScope>::remove(m_host, this);
    // The scope this one covered on the same host is in force again.
    if (AppThemeScope* uncovered = ScopeRegistry<AppThemeScope>::at(m_host))
        Q_EMIT uncovered->changed();
}

ThemeController* AppThemeScope::maybeOf(const QObject* context)
{
    AppThemeScope* scope = ScopeRegistry<AppThemeScope>::nearest(context);
    return scope ? scope->controller() : nullptr;
}

ThemeController& AppThemeScope::of(const QObject* context)
{
    ThemeController* controller = maybeOf(context);
    if (!controller)
        throw std::logic_error("AppThemeScope.of: no AppThemeScope above this view");
    return *controller;
}

ThemeController* AppThemeScope::controller() const
{
    return m_controller.data();
}
