/*
 * Holds the helpers for secrets longer than one protected-store entry. needsParts decides whether
 * a value must be split, and split cuts it by UTF-8 byte size. indexText and parseIndex write and
 * check the index entry, which records the parts' generation, their count and a SHA-256 digest.
 */
#include "services/store/SecretParts.h"

#include <QCryptographicHash>

namespace {
const QString kMarker = QStringLiteral("tavix-secret-parts/1 ");
// This is the largest count parseIndex accepts, so a damaged index cannot request an unbounded
// number of part reads.
constexpr int kMaxParts = 1000;

int utf8Length(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    // split counts a full pair as 4 bytes itself, so only a half that is not followed by its
    // partner reaches this line from there.
    if (c.isSurrogate())
        return 2; // each half of a pair: four bytes for the two
    return 3;
}
} // namespace

namespace SecretParts {

bool needsParts(const QString& value)
{
    // A short value that starts with the marker also goes in parts. Stored whole, it would be read
    // back as an index.
    return value.startsWith(kMarker) || value.toUtf8().size() > maxEntryBytes;
}

QStringList split(const QString& value)
{
    QStringList parts;
    qsizetype start = 0;
    int bytes = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A surrogate pair stays in one part.
        const bool pair = value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate();
        const int length = pair ? 4 : utf8Length(value.at(i));
        // A part closes before the character that would push it past maxEntryBytes. For example,
        // at 2,559 bytes a 2-byte character starts the next part.
        if (bytes + length > maxEntryBytes) {
            parts.append(value.mid(start, i - start));
            start = i;
            bytes = 0;
        }
        bytes += length;
        if (pair)
            ++i;
    }
    // An empty value still yields one empty part, so the count is at least 1, as parseIndex
    // requires.
    if (start < value.size() || parts.isEmpty())
        parts.append(value.mid(start));
    return parts;
}

QString digestOf(const QString& value)
{
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString indexText(const Index& index)
{
    return kMarker + QStringLiteral("%1 %2 %3").arg(index.generation).arg(index.count).arg(index.digest);
}

std::optional<Index> parseIndex(const QString& entry)
{
    if (!entry.startsWith(kMarker))
        return std::nullopt;
    const QStringList words = entry.mid(kMarker.size()).split(QLatin1Char(' '));
    if (words.size() != 3)
        return std::nullopt;
    bool generationOk = false;
    bool countOk = false;
    Index index{words[0].toInt(&generationOk), words[1].toInt(&countOk), words[2]};
    // Only generations 0 and 1 and a 64-character digest (hex SHA-256) pass; any other text with
    // the marker is treated as a value of its own.
    if (!generationOk || !countOk || (index.generation != 0 && index.generation != 1) || index.count < 1
        || index.count > kMaxParts || index.digest.size() != 64)
        return std::nullopt;
    return index;
}

QString partName(const QString& name, int generation, int i)
{
    return name + QStringLiteral(".part%1.%2").arg(generation).arg(i);
}

} // namespace SecretParts
