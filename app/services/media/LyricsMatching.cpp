// The pure pieces of the LRCLIB search: query building, title cleaning and result choice.
#include "services/media/LyricsService.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace {

QRegularExpression ci(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// A missing, non-string or whitespace-only value counts as absent.
bool blank(const QJsonValue& v)
{
    return !v.isString() || v.toString().trimmed().isEmpty();
}

// An empty track adds nothing, and with no artist the track becomes a free-text query. A query
// already in the list is skipped, so the order of first appearance is kept.
void addQuery(QList<LyricsQuery>& list, const QString& track, const QString& artist)
{
    const QString t = track.trimmed();
    const QString a = artist.trimmed();
    if (t.isEmpty())
        return;
    const LyricsQuery query = a.isEmpty() ? LyricsQuery::freeText(t) : LyricsQuery::trackAndArtist(t, a);
    if (!list.contains(query))
        list.append(query);
}

void addFreeText(QList<LyricsQuery>& list, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    const LyricsQuery query = LyricsQuery::freeText(t);
    if (!list.contains(query))
        list.append(query);
}

} // namespace

QString LyricsService::cleanTitle(const QString& text)
{
    static const QRegularExpression bracketed =
        ci(QStringLiteral("[\\(\\[][^\\)\\]]*(official|video|audio|lyric|visualizer|clip|hd|4k|mv|feat\\.?|ft\\.|with "
                          "|remaster|explicit|klip|sözleri|sozleri)[^\\)\\]]*[\\)\\]]"));
    static const QRegularExpression dashedTail =
        ci(QStringLiteral("\\s+[-–|]\\s+(\\d{4}\\s+)?(remaster(ed)?|official|lyrics?|audio|video|live|single "
                          "version|radio edit|explicit)\\b.*$"));
    static const QRegularExpression featTail = ci(QStringLiteral("\\s+(feat\\.?|ft\\.|featuring)\\s+.*$"));
    static const QRegularExpression pipeTail(QStringLiteral("\\s*\\|.*$"));
    static const QRegularExpression hashTags(QStringLiteral("\\s*#\\S+"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    static const QRegularExpression edges(QStringLiteral("^[\\s\\-–:]+|[\\s\\-–:]+$"));

    // The passes run in this order, each on the last one's output. Example: "Song (Official Video)
    // - Remastered 2011" loses "(Official Video)", then the dashed tail "  - Remastered 2011",
    // leaving "Song".
    QString t = text;
    t.remove(bracketed);
    t.remove(dashedTail);
    t.remove(featTail);
    t.remove(pipeTail);
    t.remove(hashTags);
    t.replace(blanks, QStringLiteral(" "));
    t = t.trimmed();
    t.remove(edges);
    // When cleaning removes everything, the trimmed input is kept, so a title made only of tags
    // still yields a query.
    return t.isEmpty() ? text.trimmed() : t;
}

QString LyricsService::channelName(const QString& text)
{
    static const QRegularExpression topic = ci(QStringLiteral("\\s*-\\s*topic$"));
    // The lookbehind needs a non-blank before "vevo": "ArtistVEVO" becomes "Artist", while a name
    // that is only "Vevo" stays. "Artist - Topic" loses " - Topic".
    static const QRegularExpression vevo = ci(QStringLiteral("(?<=\\S)vevo$"));
    static const QRegularExpression official = ci(QStringLiteral("\\s*(official)$"));
    QString t = text.trimmed();
    t.remove(topic);
    t.remove(vevo);
    t.remove(official);
    t = t.trimmed();
    return t.isEmpty() ? text.trimmed() : t;
}

QString LyricsService::primaryArtist(const QString& text)
{
    static const QRegularExpression separator =
        ci(QStringLiteral("\\s*(,|;|/|&|\\+|\\bfeat\\.?|\\bft\\.|\\bfeaturing\\b)\\s*"));
    // Only the text before the first separator is kept: "A feat. B" and "A & B" both give "A". A
    // text that starts with a separator gives an empty part, and the trimmed input is returned
    // instead.
    const auto match = separator.match(text);
    const QString first = match.hasMatch() ? text.left(match.capturedStart()) : text;
    const QString result = channelName(first.trimmed());
    return result.isEmpty() ? text.trimmed() : result;
}

QList<LyricsQuery> LyricsService::searchQueries(const QString& title, const QString& artist)
{
    static const QRegularExpression dash(QStringLiteral("\\s+[-–]\\s+"));
    QList<LyricsQuery> list;
    const QString t = cleanTitle(title);
    // A " - " in the cleaned title is read as "artist - song", and those queries come first.
    // Example: title "Artist - Song (Official Video)", artist "ArtistVEVO" gives Song/Artist, then
    // "Artist - Song"/Artist, then free text "Artist Artist - Song", then "Artist - Song".
    // Duplicates are dropped.
    if (const auto m = dash.match(t); m.hasMatch()) {
        const QString a = channelName(t.left(m.capturedStart()));
        const QString s = cleanTitle(t.mid(m.capturedEnd()));
        addQuery(list, s, a);
        addQuery(list, s, primaryArtist(a));
    }
    addQuery(list, t, channelName(artist));
    addQuery(list, t, primaryArtist(artist));
    if (const QString primary = primaryArtist(artist); !primary.isEmpty())
        addFreeText(list, primary + QLatin1Char(' ') + t);
    addFreeText(list, t);
    return list;
}

std::optional<QString> LyricsService::pickBest(
    const QJsonArray& results, std::optional<double> target, double tolerance)
{
    std::optional<QJsonObject> kept;
    double keptScore = 0;
    for (const QJsonValue& value : results) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("instrumental")).toBool(false))
            continue;
        const bool noSynced = blank(entry.value(QStringLiteral("syncedLyrics")));
        if (noSynced && blank(entry.value(QStringLiteral("plainLyrics"))))
            continue;
        // The score is seconds off the target when both durations are known, else a flat 5.
        // Plain-only entries add 3, and the lowest score wins, with ties keeping the earlier
        // entry. Example: target 200, synced at 206 scores 6, plain at 201 scores 4, so the plain
        // one wins.
        double score = 5;
        const QJsonValue duration = entry.value(QStringLiteral("duration"));
        if (target && duration.isDouble()) {
            score = std::abs(duration.toDouble() - *target);
            // Entries further off than the tolerance are dropped, not just ranked low.
            if (score > tolerance)
                continue;
        }
        if (noSynced)
            score += 3;
        if (!kept || score < keptScore) {
            kept = entry;
            keptScore = score;
        }
    }
    if (!kept)
        return std::nullopt;
    // Synced text is preferred, and the chosen entry is known to have at least one of the two.
    const QJsonValue synced = kept->value(QStringLiteral("syncedLyrics"));
    if (!blank(synced))
        return synced.toString();
    return kept->value(QStringLiteral("plainLyrics")).toString();
}
