/*
 * Splits an artist text into the credited names, using one case-insensitive pattern that is built
 * once and shared.
 */
#include "services/library/ArtistCredit.h"

const QRegularExpression& ArtistCredit::separator()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\s*(?:,|&|;| feat\\.? | ft\\.? | x )\\s*"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QStringList ArtistCredit::names(const QString& artist)
{
    QStringList out;
    for (const QString& part : artist.split(separator())) {
        const QString name = part.trimmed();
        // Empty parts, such as the one between the commas of "A, , B" or before a leading comma,
        // are dropped.
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}
