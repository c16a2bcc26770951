#pragma once

class QWidget;

namespace Kit {

// Whether a control draws its focus cue: it has the focus and the user has moved the focus with
// the keyboard in its window. A mouse user does not see a ring on the control a sheet or a page
// focused for them; once the keys are used, every focused control shows it.
bool showsFocus(const QWidget* widget);

} // namespace Kit
