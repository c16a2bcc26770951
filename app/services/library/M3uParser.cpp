#include "services/library/M3uParser.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace {

bool isTrimmable(QChar c)
{
    // The byte-order mark counts as blank, so a mark left at the head of a file never becomes part
    // of the first line.
    return c.isSpace() || c == QChar(0xFEFF);
}

QString trimLine(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isTrimmable(line[start]))
        ++start;
    while (end > start && isTrimmable(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QList<M3uEntry> M3uParser::parse(const QByteArray& bytes)
{
    static const QRegularExpression lineEnds(QStringLiteral("\\r\\n|\\n|\\r"));
    const QStringList lines = decodeText(bytes).split(lineEnds);
    QList<M3uEntry> entries;
    std::optional<QString> pendingTitle;
    for (const QString& raw : lines) {
        const QString line = trimLine(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF"))) {
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            // A label without a comma clears any pending title instead of keeping an older one,
            // and a second "#EXTINF" before an entry replaces the first.
            pendingTitle = comma < 0 ? std::nullopt : std::optional<QString>(line.mid(comma + 1).trimmed());
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            continue;
        entries.append({line.startsWith(QLatin1String("file:///")) ? decodeFileAddress(line) : line, pendingTitle});
        // Cleared so that a title never carries past the entry it stood before.
        pendingTitle.reset();
    }
    return entries;
}

QString M3uParser::decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // One invalid sequence anywhere sends the whole file to Latin-1: a lone byte 0xE9 is not
    // UTF-8, so the text is read byte for byte and that byte becomes "é".
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString M3uParser::decodeFileAddress(const QString& entry)
{
    // "file://" and the path; a Windows drive path keeps no slash in front of its letter.
    QString rest = entry.mid(7);
    static const QRegularExpression drive(QStringLiteral("^/[A-Za-z]:"));
    if (drive.match(rest).hasMatch())
        rest.remove(0, 1);
    QByteArray bytes;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c.unicode() >= 128)
            throw M3uError("a file address holds a character outside ASCII");
        if (c != u'%') {
            bytes.append(char(c.unicode()));
            continue;
        }
        const int high = i + 1 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw M3uError("a file address holds a broken escape");
        // Bytes are gathered first because one character can span several escapes: "%C3%A9" adds
        // C3 and A9, which the UTF-8 decode below turns into "é".
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(bytes);
    if (utf8.hasError())
        throw M3uError("a file address is not UTF-8");
    return path;
}
