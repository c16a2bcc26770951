/*
 * Turns outside text into one file name by replacing characters, stripping the ends, guarding
 * device names and capping the UTF-8 length. inFolder then checks that a finished name resolves
 * directly inside its folder.
 */
#include "services/common/SafeFileName.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

bool isStrictChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

bool isWindowsForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return forbidden.contains(c);
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// Removes dots and blanks from both ends until neither end has one. A name made only of dots and
// blanks becomes empty.
void stripEnds(QString& name)
{
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || isBlank(name[start])))
        ++start;
    name.remove(0, start);
    while (!name.isEmpty() && (name.back() == u'.' || isBlank(name.back())))
        name.chop(1);
}

// The longest prefix of `text` (whole code points) whose UTF-8 form has at most `bytes` bytes.
QString utf8Prefix(const QString& text, int bytes)
{
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is one code point, so it is measured and kept or dropped as a unit. The
        // cut therefore never splits a pair.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const int size = int(text.mid(i, width).toUtf8().size());
        if (used + size > bytes)
            break;
        used += size;
        i += width;
    }
    return text.left(i);
}

} // namespace

bool SafeFileName::isReservedDeviceName(const QString& name)
{
    // Only the part before the first dot counts, trimmed and uppercased, so "com1.txt" and " nul "
    // both match.
    QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList plain = {
        QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (plain.contains(stem))
        return true;
    // The ASCII test turns away digits from other scripts, which isDigit also accepts.
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem[3].isDigit() && stem[3].unicode() < 128;
}

QString SafeFileName::make(const QString& text, Charset charset)
{
    QString name;
    name.reserve(text.size());
    for (QChar c : text) {
        // Strict keeps only the listed ASCII characters. Windows replaces the forbidden characters
        // and control characters, and keeps every other Unicode character.
        const bool replace = charset == Charset::Strict
            ? !isStrictChar(c)
            : (isWindowsForbidden(c) || c.category() == QChar::Other_Control);
        name.append(replace ? QChar(u'_') : c);
    }
    stripEnds(name);
    // Text made only of dots, blanks or nothing ends here empty, so the caller chooses a fallback.
    if (name.isEmpty())
        return name;
    if (isReservedDeviceName(name))
        name.prepend(QLatin1Char('_'));

    // A 250-byte "….mp3" keeps ".mp3" (4 bytes) and cuts the stem to 196 bytes. An extension is
    // kept only if its dot is not first or last and what follows it is at most 16 bytes.
    if (name.toUtf8().size() > maxBytes) {
        QString ext;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && dot < name.size() - 1 && name.mid(dot + 1).toUtf8().size() <= 16)
            ext = name.mid(dot);
        QString stem = utf8Prefix(name.left(name.size() - ext.size()), maxBytes - int(ext.toUtf8().size()));
        // The cut can leave a trailing dot or blank, so the stem is stripped again. An empty stem
        // drops the whole name rather than leave just the extension.
        stripEnds(stem);
        name = stem.isEmpty() ? QString() : stem + ext;
    }
    return name;
}

QString SafeFileName::inFolder(const QString& folder, const QString& name)
{
    // Separators, NUL, "." and ".." are refused before any path is built.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(u'\0')))
        throw std::runtime_error("unsafe file name");
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    // The cleaned absolute parent must equal the folder, and the file name must read back
    // unchanged. Otherwise the name would land somewhere else or under another name.
    if (QDir::cleanPath(info.absolutePath()) != dir || info.fileName() != name)
        throw std::runtime_error("unsafe file name");
    return path;
}
