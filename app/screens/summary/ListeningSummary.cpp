/*
 * Turns one year's listening statistics, as JSON, into the totals, ranked songs, ranked artists
 * and monthly times that the summary screen draws. It also provides helpers for the list of years,
 * the minutes-or-hours wording, short month labels and bar heights. fromYear first ranks the
 * songs, then walks them in rank order to build the artists, so the artist order depends on the
 * song order.
 */
#include "screens/summary/ListeningSummary.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "services/library/ArtistCredit.h"
#include "services/locale/L.h"

namespace {

// A whole number: numbers truncate, anything else counts as 0.
qint64 whole(const QJsonValue& value)
{
    // Strings, booleans, null and missing keys all give 0, and so do NaN and infinities. For
    // example, 2.9 gives 2 and -2.9 gives -2.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return 0;
    return qint64(std::trunc(d));
}

// The first `count` characters, never cutting a character apart.
QString firstCharacters(const QString& text, int count)
{
    // Boundaries are counted by grapheme, so a letter with combining marks counts as one
    // character. If the text ends before count is reached, the whole text comes back. With count 0
    // the result is empty.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}

} // namespace

ListeningSummary ListeningSummary::fromYear(const std::optional<QJsonObject>& year)
{
    ListeningSummary out;
    if (!year)
        return out;
    QList<TopSong> songs;
    const QJsonObject songMap = year->value(QStringLiteral("songs")).toObject();
    for (auto it = songMap.begin(); it != songMap.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject s = it.value().toObject();
        TopSong song;
        const QJsonValue title = s.value(QStringLiteral("t"));
        // A missing or non-string title shows as "?", while an artist that is missing or not a
        // string is left empty.
        song.title = title.isString() ? title.toString() : QStringLiteral("?");
        song.artist = s.value(QStringLiteral("a")).toString();
        song.ms = whole(s.value(QStringLiteral("ms")));
        song.plays = whole(s.value(QStringLiteral("n")));
        songs.append(song);
    }
    // Songs with the most time come first, and equal time falls back to play count. Because the
    // sort is stable, full ties keep the map's iteration order.
    std::stable_sort(songs.begin(), songs.end(), [](const TopSong& a, const TopSong& b) {
        if (a.ms != b.ms)
            return a.ms > b.ms;
        return a.plays > b.plays;
    });

    QList<TopArtist> artists;
    QHash<QString, qsizetype> artistIndex;
    // A song credited to several artists adds its full time to each of them. Names that differ
    // only in case merge under the spelling met first. totalPlays counts every song, not just the
    // five kept.
    for (const TopSong& song : songs) {
        out.totalPlays += song.plays;
        for (const QString& name : ArtistCredit::names(song.artist)) {
            const QString key = name.toLower();
            auto found = artistIndex.constFind(key);
            if (found == artistIndex.constEnd()) {
                artistIndex.insert(key, artists.size());
                artists.append({name, song.ms});
            } else {
                artists[*found].ms += song.ms;
            }
        }
    }
    std::stable_sort(
        artists.begin(), artists.end(), [](const TopArtist& a, const TopArtist& b) { return a.ms > b.ms; });

    const QJsonValue months = year->value(QStringLiteral("months"));
    // Months are read only when exactly twelve entries are present; otherwise every month stays 0.
    if (months.isArray() && months.toArray().size() == 12) {
        const QJsonArray list = months.toArray();
        for (int i = 0; i < 12; ++i)
            out.months[i] = whole(list[i]);
    }
    // The total comes from the year's own "ms" value, not from adding up the song times.
    out.totalMs = whole(year->value(QStringLiteral("ms")));
    out.songCount = int(songs.size());
    // mid keeps at most topCount entries; a year with fewer songs gives a shorter list.
    out.topSongs = songs.mid(0, topCount);
    out.topArtists = artists.mid(0, topCount);
    return out;
}

QList<int> ListeningSummary::years(const QJsonObject& stats, int currentYear)
{
    // The current year is always offered, even without data. For example, keys "2023", "2021" and
    // "x" in 2024 give 2024, 2023, 2021.
    QList<int> out{currentYear};
    for (const QString& key : stats.keys()) {
        bool ok = false;
        const int year = key.toInt(&ok);
        if (ok && !out.contains(year))
            out.append(year);
    }
    std::sort(out.begin(), out.end(), std::greater<int>());
    return out;
}

ListeningSummary::TimeText ListeningSummary::timeOf(qint64 ms)
{
    // Negative times count as 0. 7,199,999 ms is 119 minutes, giving n_minutes 119. 7,200,000 ms
    // is 120 minutes, giving n_hours 2. 10,799,999 ms is 179 minutes, which still gives n_hours 2
    // because the hours truncate.
    const qint64 minutes = std::max<qint64>(0, ms) / 60000;
    if (minutes < 120)
        return {QStringLiteral("n_minutes"), minutes};
    return {QStringLiteral("n_hours"), minutes / 60};
}

QString ListeningSummary::timeText(const QObject* context, qint64 ms)
{
    const TimeText t = timeOf(ms);
    return L::ofRuntimeKey(context, t.key, {{QStringLiteral("n"), QString::number(t.n)}});
}

QString ListeningSummary::monthLabel(const QString& languageCode, int month)
{
    // The stand-alone form: the format form is genitive in some languages (Russian).
    const QString name = QLocale(languageCode).standaloneMonthName(month, QLocale::LongFormat);
    const QString word = name.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // This is a prefix test, so codes with a region part, such as zh_TW, also keep the whole word.
    if (languageCode.startsWith(QLatin1String("ja")) || languageCode.startsWith(QLatin1String("zh")))
        return word;
    return firstCharacters(word, 3);
}

int ListeningSummary::barHeight(qint64 value, qint64 reference, int full)
{
    // With no positive reference every bar gets the 2-pixel floor. For example, value 30 against
    // reference 120 with full 110 gives 27.5, truncated to 27. Any month below about 2% of the
    // largest still shows a 2-pixel stub.
    if (reference <= 0)
        return 2;
    return std::max(2, int(double(value) * full / double(reference)));
}
