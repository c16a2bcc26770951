#pragma once

#include <optional>

class QWidget;

namespace Kit {

// Whether a control draws its focus cue: it has the focus and the user has moved the focus with
// the keyboard in its window. A mouse user does not see a ring on the control a sheet or a page
// focused for them; once the keys are used, every focused control shows it.
bool showsFocus(const QWidget* widget);

// Whether the kit's ring (FocusRing) is drawn on a widget when it has the focus: not on a
// control that draws a cue of its own, nor on a page that takes the focus only for its keys.
void setWantsFocusRing(QWidget* widget, bool wants);
bool wantsFocusRing(const QWidget* widget);

// The corner radius of the kit's ring on a control: round controls ask for a large one; none
// gives the kit's default.
void setFocusRadius(QWidget* widget, double radius);
std::optional<double> focusRadius(const QWidget* widget);

} // namespace Kit
