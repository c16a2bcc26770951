#pragma once

class QWidget;

// Qt hands the focus of a part that hides down the window's chain, to whatever comes next —
// often a button of the player bar, which then shows its ring and takes the next key. A page
// that gives way parks the focus on a holder that draws nothing, and the page taking its place
// receives it once it shows.
namespace FocusHandover {

// Moves the focus to `holder` when it lies inside `area` but not inside `staying` (which may
// be null). Returns whether it did.
bool park(QWidget* area, QWidget* staying, QWidget* holder);

// Gives the focus still parked on `holder` to the part of `page` that had it last, else to the
// page itself, so no ring shows until the user moves on with Tab. Leaves a focus the user has
// moved meanwhile alone.
void handTo(QWidget* page, QWidget* holder);

} // namespace FocusHandover
