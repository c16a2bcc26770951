#pragma once

class QWidget;

// Widgets that paint nothing of their own (layout containers, a frameless scroll area and its
// viewport, input zones): what lies under them shows through, and a view that writes its frames
// straight into the window need not leave their area to Qt's painting.
namespace SeeThrough {

void mark(QWidget* widget);
bool is(const QWidget* widget);

} // namespace SeeThrough
