// The web search page's reader on arbitrary bytes: on small pages its anchors and texts are
// exactly what the patterns give; on any page the results are Spotify track links, each once,
// at most the limit, and the work is a small multiple of the page.
#include <QRegularExpression>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/search/WebSearchPage.h"

namespace {

// Small enough for the backtracking patterns to stay quick.
constexpr qsizetype comparedChars = 2048;

// Reference reader for the Scanner: each anchor's href and raw inner text as the pattern finds
// them, in page order. For `class="result__a" href="x">a</a>b</a>` the lazy text group stops at
// the first `</a>`, giving ("x", "a").
QList<std::pair<QString, QString>> patternAnchors(const QString& html)
{
    static const QRegularExpression anchor(QStringLiteral("class=\"result__a\"[^>]*href=\"([^\"]+)\"[^>]*>(.*?)</a>"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<std::pair<QString, QString>> found;
    for (auto matches = anchor.globalMatch(html); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        found.append({match.captured(1), match.captured(2)});
    }
    return found;
}

// Compares the three text helpers of WebSearchPage with regular-expression reference forms, using
// the whole page as the text.
void compareTexts(const QString& text)
{
    // The lazy first group splits at the earliest " - song by " or " - song and lyrics by " that
    // still lets the rest reach a trailing "| Spotify"; both captures are trimmed before
    // comparing.
    static const QRegularExpression songBy(
        QStringLiteral("^(.*?)\\s+-\\s+song (?:and lyrics )?by\\s+(.*?)\\s*\\|\\s*Spotify$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression suffix(QStringLiteral("\\s*\\|\\s*Spotify$"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const QRegularExpressionMatch named = songBy.match(text);
    const auto mine = WebSearchPage::songBy(text);
    FUZZ_CHECK(named.hasMatch() == mine.has_value());
    if (mine)
        FUZZ_CHECK(mine->first == named.captured(1).trimmed() && mine->second == named.captured(2).trimmed());
    FUZZ_CHECK(WebSearchPage::withoutSpotify(text) == QString(text).remove(suffix));
    // Reference unescape: tags are removed first, then the entities are replaced in this order.
    // Because "&amp;" goes first, "&amp;lt;" becomes "&lt;" and then "<", and unescape must give
    // the same.
    QString decoded = QString(text).remove(tag);
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
    decoded.replace(QLatin1String("&#x27;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&#39;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    FUZZ_CHECK(WebSearchPage::unescape(text) == decoded.trimmed());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Only pages of at most comparedChars UTF-16 units are compared with the patterns; larger
    // pages get just the bounds checks below.
    if (html.size() <= comparedChars) {
        QList<std::pair<QString, QString>> scanned;
        WebSearchPage::Scanner scanner(html);
        while (const auto anchor = scanner.next())
            scanned.append({anchor->href.toString(), anchor->text.toString()});
        FUZZ_CHECK(scanned == patternAnchors(html));
        compareTexts(html);
    }
    qint64 work = 0;
    // 15 is the result limit; results fills work with a count that must stay linear in the page.
    const QList<SearchResult> results = WebSearchPage::results(html, 15, &work);
    FUZZ_CHECK(results.size() <= 15);
    // For a 1000-unit page the bound is 16 * 1000 + 64 = 16064.
    FUZZ_CHECK(work <= 16 * html.size() + 64);
    QSet<QString> links;
    for (const SearchResult& result : results) {
        FUZZ_CHECK(result.link.startsWith(QLatin1String("https://open.spotify.com/track/")));
        FUZZ_CHECK(result.link.size() == 31 + 22);
        FUZZ_CHECK(!links.contains(result.link));
        links.insert(result.link);
    }
    return 0;
}
