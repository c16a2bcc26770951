#include "services/search/WebSearchPage.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

const QString resultClass = QStringLiteral("class=\"result__a\"");
const QString hrefStart = QStringLiteral("href=\"");
const QString anchorEnd = QStringLiteral("</a>");
const QString spotify = QStringLiteral("Spotify");

// The blanks of the patterns' \s: ASCII white space only.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

qsizetype blanksFrom(QStringView text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

qsizetype blanksBefore(QStringView text, qsizetype at)
{
    while (at > 0 && isBlank(text[at - 1]))
        --at;
    return at;
}

// Where "\s*\|\s*Spotify$" can start and where its "Spotify" ends: the bar is the one followed by
// nothing but blanks and the final word (before a last line feed, as "$" allows).
struct SpotifySuffix {
    qsizetype start; // the first blank before the bar
    qsizetype bar;
    qsizetype end;
};

std::optional<SpotifySuffix> spotifySuffix(QStringView text)
{
    qsizetype end = text.size();
    if (!text.endsWith(spotify)) {
        if (!text.endsWith(u'\n') || !text.chopped(1).endsWith(spotify))
            return std::nullopt;
        end -= 1;
    }
    const qsizetype bar = blanksBefore(text, end - spotify.size()) - 1;
    if (bar < 0 || text[bar] != u'|')
        return std::nullopt;
    return SpotifySuffix{blanksBefore(text, bar), bar, end};
}

} // namespace

WebSearchPage::Scanner::Scanner(QStringView html, qint64* work) : m_html(html), m_work(work)
{
    m_lastClose = html.lastIndexOf(anchorEnd);
    if (m_work)
        *m_work += html.size();
}

qsizetype WebSearchPage::Scanner::find(QStringView needle, qsizetype from, qsizetype to)
{
    const qsizetype at = m_html.first(to).indexOf(needle, from);
    if (m_work)
        *m_work += (at < 0 ? to : at + needle.size()) - from;
    return at;
}

qsizetype WebSearchPage::Scanner::find(QChar c, qsizetype from, qsizetype to)
{
    const qsizetype at = m_html.first(to).indexOf(c, from);
    if (m_work)
        *m_work += (at < 0 ? to : at + 1) - from;
    return at;
}

// What the pattern's backtracking comes to, found without it. From a start, "[^>]*" reaches at
// most the first ">" (`gt`); the engine tries each "href=\"" before it from the last. For one of
// them the rest is fixed: the address runs to the next quote, the tag to the next ">", and the
// text to the first "</a>" after that. Whether that works depends on the "href" alone, not on
// the start, so when no "href" up to `gt` works, no start before `gt` works either.
std::optional<WebSearchPage::Anchor> WebSearchPage::Scanner::next()
{
    const qsizetype n = m_html.size();
    while (m_pos < n) {
        const qsizetype start = find(resultClass, m_pos, n);
        if (start < 0)
            break;
        const qsizetype afterClass = start + resultClass.size();
        const qsizetype gt = find(u'>', afterClass, n);
        if (gt < 0)
            break; // the tag never ends: neither this start nor any later one matches
        QList<qsizetype> hrefs;
        for (qsizetype at = find(hrefStart, afterClass, gt); at >= 0; at = find(hrefStart, at + 1, gt))
            hrefs.append(at);
        // Each address ends at or before the next "href"'s own quote, so these reads do not overlap.
        for (qsizetype i = hrefs.size() - 1; i >= 0; --i) {
            const qsizetype addressStart = hrefs[i] + hrefStart.size();
            const qsizetype quote = find(u'"', addressStart, n);
            if (quote <= addressStart)
                continue; // no address, or an empty one
            const qsizetype tagEnd = quote < gt ? gt : find(u'>', quote + 1, n);
            if (tagEnd < 0 || m_lastClose < tagEnd + 1)
                continue;
            const qsizetype close = find(anchorEnd, tagEnd + 1, n);
            m_pos = close + anchorEnd.size();
            return Anchor{
                m_html.sliced(addressStart, quote - addressStart), m_html.sliced(tagEnd + 1, close - tagEnd - 1)};
        }
        m_pos = gt;
    }
    m_pos = n;
    return std::nullopt;
}

QList<SearchResult> WebSearchPage::results(QStringView html, int limit, qint64* work)
{
    static const QRegularExpression track(
        QStringLiteral("open\\.spotify\\.com/(?:intl-[a-z-]+/)?track/([A-Za-z0-9]{22})"));
    QList<SearchResult> results;
    QSet<QString> seen;
    Scanner anchors(html, work);
    while (results.size() < limit) {
        const std::optional<Anchor> anchor = anchors.next();
        if (!anchor)
            break;
        // Percent-decoding keeps a "+" as it is.
        const QString address = QUrl::fromPercentEncoding(unescape(anchor->href).toUtf8());
        if (work)
            *work += anchor->href.size() + address.size();
        const QRegularExpressionMatch id = track.match(address);
        if (!id.hasMatch() || seen.contains(id.captured(1)))
            continue;
        seen.insert(id.captured(1));
        SearchResult result;
        const QString text = unescape(anchor->text);
        if (work)
            *work += anchor->text.size() + text.size();
        if (const auto named = songBy(text, work)) {
            result.title = named->first;
            result.artist = named->second;
        } else {
            result.title = withoutSpotify(text);
        }
        result.link = SearchResult::spotifyTrackLink(id.captured(1));
        result.source = SearchSource::spotify;
        results.append(result);
    }
    return results;
}

QString WebSearchPage::unescape(QStringView html)
{
    // A tag runs from a "<" to the first ">" after it; with no ">" left, nothing more is a tag.
    QString text;
    text.reserve(html.size());
    qsizetype at = 0;
    while (true) {
        const qsizetype open = html.indexOf(u'<', at);
        const qsizetype close = open < 0 ? -1 : html.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        text += html.sliced(at, open - at);
        at = close + 1;
    }
    text += html.sliced(at);
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#x27;"), QLatin1String("'"));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    return text.trimmed();
}

// ^(.*?)\s+-\s+song (?:and lyrics )?by\s+(.*?)\s*\|\s*Spotify$ without backtracking: the suffix
// fixes where the artist may end; the title ends at the first run of blanks that is followed by
// "- song by" (or "- song and lyrics by") and blanks before that suffix's bar.
std::optional<std::pair<QString, QString>> WebSearchPage::songBy(QStringView text, qint64* work)
{
    const std::optional<SpotifySuffix> suffix = spotifySuffix(text);
    if (!suffix)
        return std::nullopt;
    qint64 examined = text.size() - suffix->start;
    const auto at = [&](qsizetype i, QLatin1String word) {
        examined += word.size();
        return text.sliced(i).startsWith(word);
    };
    const auto blanks = [&](qsizetype from) {
        const qsizetype end = blanksFrom(text, from);
        examined += end - from + 1;
        return end;
    };
    const auto done = [&] {
        if (work)
            *work += examined;
    };
    for (qsizetype i = 0; i < suffix->bar;) {
        if (!isBlank(text[i])) {
            ++i;
            ++examined;
            continue;
        }
        const qsizetype runEnd = blanks(i);
        qsizetype pos = runEnd;
        if (pos < suffix->bar && text[pos] == u'-') {
            const qsizetype song = blanks(pos + 1);
            if (song > pos + 1 && at(song, QLatin1String("song "))) {
                pos = song + 5;
                if (at(pos, QLatin1String("and lyrics by")))
                    pos += 13;
                else if (at(pos, QLatin1String("by")))
                    pos += 2;
                else
                    pos = -1;
                if (pos >= 0 && pos < suffix->bar && isBlank(text[pos])) {
                    const qsizetype artist = blanks(pos);
                    const qsizetype artistEnd = std::max(artist, suffix->start);
                    done();
                    return std::pair{text.first(i).trimmed().toString(),
                        text.sliced(artist, artistEnd - artist).trimmed().toString()};
                }
            }
        }
        i = runEnd;
    }
    done();
    return std::nullopt;
}

QString WebSearchPage::withoutSpotify(QStringView text)
{
    const std::optional<SpotifySuffix> suffix = spotifySuffix(text);
    if (!suffix)
        return text.toString();
    return text.first(suffix->start).toString() + text.sliced(suffix->end).toString();
}
