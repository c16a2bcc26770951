#include "widgets/kit/style/FocusCue.h"

#include <QWidget>

bool Kit::showsFocus(const QWidget* widget)
{
    // The toolkit marks a window once its focus moved by Tab, Backtab or a shortcut.
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}
