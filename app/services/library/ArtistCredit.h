#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// An artist text names one or more artists: "A feat. B", "A & B", "Tom x Jerry".
class ArtistCredit {
public:
    // The one separator of credited artists, in any letter case: ",", "&", ";", and the words
    // "feat", "feat.", "ft", "ft." and "x" when they stand between spaces; the blanks around a
    // separator go with it.
    static const QRegularExpression& separator();
    // The credited names, trimmed, empty parts dropped, in credit order (repeats kept).
    static QStringList names(const QString& artist);
};
