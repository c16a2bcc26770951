#pragma once

#include <QString>
#include <Qt>

namespace Kit {

// The drawText flag that lays text from outside (titles, artists, names, numbers) out in its own
// direction, by its first strong character, whatever the interface's direction: "01 Morning
// Light" stays in that order in the Arabic interface.
inline int ownDirection(const QString& text)
{
    return text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

} // namespace Kit
