#pragma once

#include <QString>

// Compares two version texts by their numeric parts before any "+": blanks around a part are
// ignored, a part that is not a decimal integer counts as 0 and a missing one as 0. Only the
// first `maxParts` parts count (0: all). Gives -1, 0 or 1.
int compareVersionParts(const QString& a, const QString& b, int maxParts = 0);
