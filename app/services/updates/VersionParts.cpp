/*
 * Splits version texts into numeric parts and compares them part by part.
 */
#include "services/updates/VersionParts.h"

#include <QList>
#include <QStringList>

namespace {
QList<qint64> partsOf(const QString& version)
{
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    const QString head = plus < 0 ? version : version.left(plus);
    QList<qint64> parts;
    for (const QString& part : head.split(QLatin1Char('.'))) {
        bool ok = false;
        // A part such as "3-beta" fails to parse and counts as 0, so "1.3-beta" compares equal to
        // "1.0".
        const qint64 number = part.trimmed().toLongLong(&ok, 10);
        parts.append(ok ? number : 0);
    }
    return parts;
}
} // namespace

int compareVersionParts(const QString& a, const QString& b, int maxParts)
{
    const QList<qint64> left = partsOf(a);
    const QList<qint64> right = partsOf(b);
    // Missing parts read as 0 through value(i, 0), so "1.2" equals "1.2.0"; maxParts shortens the
    // comparison only when positive.
    qsizetype length = std::max(left.size(), right.size());
    if (maxParts > 0)
        length = std::min<qsizetype>(length, maxParts);
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
