/*
 * Keeps the focus-ring settings as dynamic properties on each widget, so any widget can carry them
 * without a subclass. A widget never configured wants a ring and has no radius; for a null widget
 * the getters answer false and none.
 */
#include "widgets/kit/style/FocusCue.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* noRingProperty = "kitNoFocusRing";
constexpr const char* radiusProperty = "kitFocusRadius";

} // namespace

bool Kit::showsFocus(const QWidget* widget)
{
    // The toolkit marks a window once its focus moved by Tab, Backtab or a shortcut.
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void Kit::setWantsFocusRing(QWidget* widget, bool wants)
{
    // The flag is stored negated, so a property that was never set (false) means the ring is
    // wanted.
    widget->setProperty(noRingProperty, !wants);
}

bool Kit::wantsFocusRing(const QWidget* widget)
{
    return widget && !widget->property(noRingProperty).toBool();
}

void Kit::setFocusRadius(QWidget* widget, double radius)
{
    widget->setProperty(radiusProperty, radius);
}

std::optional<double> Kit::focusRadius(const QWidget* widget)
{
    const QVariant value = widget ? widget->property(radiusProperty) : QVariant();
    // An unset property gives none, so the ring falls back to the default; a radius explicitly set
    // to 0 stays 0.
    if (!value.isValid())
        return std::nullopt;
    return value.toDouble();
}
