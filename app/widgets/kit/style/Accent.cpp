#include "widgets/kit/style/Accent.h"

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"

namespace Kit {

// Uses the accent of the nearest theme scope from `context`, or the controller's default accent
// without one.
QColor accent(const QObject* context)
{
    const ThemeController* theme = AppThemeScope::maybeOf(context);
    return theme ? theme->accentColor() : QColor::fromRgba(ThemeController::defaultAccent);
}

} // namespace Kit
