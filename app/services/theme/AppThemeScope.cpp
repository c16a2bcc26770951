/*
 * Lets views find their ThemeController by walking up to the nearest AppThemeScope through
 * ScopeLookup. A scope repeats its controller's change signal, and when it is destroyed it makes
 * the scope it covered at the same host signal, so views re-read from that one.
 */
#include "services/theme/AppThemeScope.h"

#include "services/common/ScopeLookup.h"
#include "services/theme/ThemeController.h"

#include <QCoreApplication>
#include <stdexcept>

AppThemeScope::AppThemeScope(ThemeController* controller, QObject* host)
    : QObject(ScopeLookup<AppThemeScope>::hostFor(host)), m_controller(controller), m_host(parent())
{
    connect(controller, &ThemeController::changed, this, &AppThemeScope::changed);
}

AppThemeScope::~AppThemeScope()
{
    // Off the host first: the scope this one covered there is in force again.
    setParent(nullptr);
    if (AppThemeScope* uncovered = ScopeLookup<AppThemeScope>::at(m_host))
        Q_EMIT uncovered->changed();
}

ThemeController* AppThemeScope::maybeOf(const QObject* context)
{
    AppThemeScope* scope = ScopeLookup<AppThemeScope>::nearest(context);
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
