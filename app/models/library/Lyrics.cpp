/*
 * Turns lyric text into lines: LRC time stamps give timed lines, and otherwise the text becomes
 * untimed lines. If any line carries a stamp, the untimed lines are dropped and the timed ones
 * sorted, so a Lyrics never mixes the two kinds; indexAt relies on that order.
 */
#include "models/library/Lyrics.h"

#include <QRegularExpression>
#include <algorithm>

bool Lyrics::synced() const
{
    return !m_lines.isEmpty() && m_lines.first().time.has_value();
}

std::optional<Lyrics> Lyrics::parse(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression stamp(QStringLiteral("\\[(\\d{1,3}):(\\d{1,2})(?:[.:](\\d{1,3}))?\\]"));
    static const QRegularExpression header(QStringLiteral("^\\s*\\[[a-zA-Z]+:.*\\]\\s*$"));

    QList<LyricLine> timed;
    QList<LyricLine> plain;
    for (const QString& line : text->split(lineBreak)) {
        QList<std::chrono::milliseconds> times;
        qsizetype textStart = -1;
        for (auto it = stamp.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            const qint64 minutes = m.captured(1).toLongLong();
            const qint64 seconds = m.captured(2).toLongLong();
            QString fraction = m.captured(3);
            if (fraction.isEmpty())
                fraction = QStringLiteral("0");
            // The fraction is padded on the right, so ".5" is 500 ms and ".05" is 50; [01:02.5]
            // gives 60000 + 2000 + 500 = 62500.
            const qint64 millis = fraction.leftJustified(3, QLatin1Char('0')).toLongLong();
            times.append(std::chrono::milliseconds(minutes * 60000 + seconds * 1000 + millis));
            textStart = m.capturedEnd();
        }
        if (!times.isEmpty()) {
            // The words are what follows the last stamp; a line like [00:10][00:20]Hi yields two
            // lines with the same words.
            const QString words = line.mid(textStart).trimmed();
            for (auto t : times)
                timed.append({t, words});
            continue;
        }
        // Untimed lines that are only a bracketed name:value tag are skipped.
        if (header.match(line).hasMatch())
            continue;
        plain.append({std::nullopt, line.trimmed()});
    }

    if (!timed.isEmpty()) {
        // The stable sort keeps lines with equal times in text order.
        std::stable_sort(
            timed.begin(), timed.end(), [](const LyricLine& a, const LyricLine& b) { return *a.time < *b.time; });
        return Lyrics(std::move(timed));
    }
    while (!plain.isEmpty() && plain.first().text.isEmpty())
        plain.removeFirst();
    while (!plain.isEmpty() && plain.last().text.isEmpty())
        plain.removeLast();
    if (plain.isEmpty())
        return std::nullopt;
    return Lyrics(std::move(plain));
}

int Lyrics::indexAt(std::chrono::milliseconds position) const
{
    if (!synced())
        return -1;
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
        [](std::chrono::milliseconds p, const LyricLine& line) { return p < *line.time; });
    // With times 0, 5000 and 9000, position 5000 finds index 2 and returns 1; a position before 0
    // returns -1.
    return int(after - m_lines.begin()) - 1;
}
