/*
 * Reads spotDL's output one trimmed line at a time into running lists. handleLine tests each line
 * against every pattern independently: names not found, names started but not done, track
 * addresses with provider errors, the download counter and lines that mention errors. failedNames
 * merges those lists into the names to report once the run ends. SpotdlLineReader comes before all
 * this, turning the raw bytes of one channel into whole lines.
 */
#include "services/downloads/SpotdlOutput.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

void SpotdlOutput::handleLine(const QString& raw)
{
    const QString line = raw.trimmed();
    if (line.isEmpty())
        return;
    if (onLine)
        onLine(line);

    static const QRegularExpression notFound(
        QStringLiteral(R"(found for song:\s*(.+)$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression progress(QStringLiteral(R"(^(.+): (Downloading|Done)$)"));
    static const QRegularExpression provider(
        QStringLiteral(R"((https://open\.spotify\.com/track/\w+).*AudioProviderError)"));
    static const QRegularExpression downloaded(QStringLiteral(R"(\bDownloaded ")"));

    // The same name may be appended more than once; failedNames drops the repeats later.
    if (const QRegularExpressionMatch m = notFound.match(line); m.hasMatch())
        m_notFound.append(m.captured(1).trimmed());
    // The greedy name group takes everything up to the last ": ". "Downloading" adds the name once
    // and "Done" removes it, so names still here at the end never finished.
    if (const QRegularExpressionMatch m = progress.match(line); m.hasMatch()) {
        const QString name = m.captured(1);
        if (m.captured(2) == QLatin1String("Downloading")) {
            if (!m_pending.contains(name))
                m_pending.append(name);
        } else {
            m_pending.removeAll(name);
        }
    }
    if (const QRegularExpressionMatch m = provider.match(line);
        m.hasMatch() && !m_providerErrors.contains(m.captured(1)))
        m_providerErrors.append(m.captured(1));
    if (downloaded.match(line).hasMatch()) {
        ++m_count;
        if (onCount)
            onCount(m_count);
    }
    const QString lower = line.toLower();
    // This is a case-insensitive substring test, so a line can be counted as a download and also
    // as an error.
    if (lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("no results found")))
        m_errors.append(line);
}

QStringList SpotdlOutput::failedNames(
    const QStringList& notFound, const QStringList& pending, const QStringList& providerErrors)
{
    QStringList candidates;
    for (const QString& name : notFound + pending) {
        if (!name.isEmpty() && !candidates.contains(name))
            candidates.append(name);
    }
    QStringList names;
    for (const QString& name : candidates) {
        // A name is dropped when a longer candidate starts with it. With "Song" and "Song (Live)"
        // present, only "Song (Live)" is kept.
        const bool covered = std::any_of(candidates.begin(), candidates.end(),
            [&](const QString& other) { return other.size() > name.size() && other.startsWith(name); });
        if (!covered)
            names.append(name);
    }
    // Provider-error addresses are added only when nothing is left pending.
    if (!providerErrors.isEmpty() && pending.isEmpty())
        names += providerErrors;
    return names;
}

QStringList SpotdlLineReader::feed(const QByteArray& bytes)
{
    m_pending += m_decoder.decode(bytes);
    QStringList lines;
    // Each complete line is removed together with its "\n". Any "\r" before it stays, but
    // handleLine trims it.
    for (qsizetype end = m_pending.indexOf(QLatin1Char('\n')); end >= 0; end = m_pending.indexOf(QLatin1Char('\n'))) {
        lines.append(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
    return lines;
}

QStringList SpotdlLineReader::finish()
{
    // Whatever text is left without a closing "\n" becomes the last line. The buffer is emptied,
    // so a second finish yields nothing.
    m_pending += m_decoder.decode(QByteArray());
    QStringList lines;
    if (!m_pending.isEmpty())
        lines.append(std::exchange(m_pending, QString()));
    return lines;
}
