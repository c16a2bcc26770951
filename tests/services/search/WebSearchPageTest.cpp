/*
 * Checks WebSearchPage's single-pass anchor scanner and its title helpers against
 * regular-expression references. The comparisons run over hand-picked edge cases and over
 * thousands of inputs assembled at random from fixed seeds; on any disagreement the test fails and
 * prints the input. Reference holds the expected behaviour, and scanned turns the Scanner's output
 * into the same list of (href, text) pairs so the two can be compared directly. The last two tests
 * feed pages and anchor texts built to force backtracking, and require the work count reported by
 * results to stay within a small multiple of the page's size.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "services/search/WebSearchPage.h"

namespace {

// The page's patterns as regular expressions: what the one-pass reader must agree with.
struct Reference {
    // Gives one (href, text) pair per non-overlapping match, left to right. The lazy (.*?) with
    // DotMatchesEverythingOption ends the text at the first "</a>", even across newlines. The
    // [^>]* runs cannot cross a '>', but the quoted href value can. Because the first [^>]* is
    // greedy, the last href in the tag that still completes the match wins: for href="a" href="b"
    // the capture is b. An empty href="" cannot satisfy [^"]+.
    static QList<std::pair<QString, QString>> anchors(const QString& html)
    {
        static const QRegularExpression anchor(
            QStringLiteral("class=\"result__a\"[^>]*href=\"([^\"]+)\"[^>]*>(.*?)</a>"),
            QRegularExpression::DotMatchesEverythingOption);
        QList<std::pair<QString, QString>> found;
        auto matches = anchor.globalMatch(html);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // captured(2) is the raw inner text, with any tags and entities it holds.
            found.append({match.captured(1), match.captured(2)});
        }
        return found;
    }
    // Tags are removed before entities are decoded, so an encoded "&lt;b&gt;" comes out as the
    // literal text "<b>" rather than being stripped. "<[^>]*>" needs a closing '>', so an unclosed
    // "<i" at the end stays in the text. Surrounding whitespace is trimmed last.
    static QString unescape(QString text)
    {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        text.remove(tag);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        text.replace(QLatin1String("&#x27;"), QLatin1String("'"));
        text.replace(QLatin1String("&#39;"), QLatin1String("'"));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        return text.trimmed();
    }
    // The lazy title grows only until the rest of the pattern fits. "A - B - song by C | Spotify"
    // therefore gives title "A - B" and artist "C". The \s+ after "by" requires a blank, so "byX"
    // is no match. The artist runs up to the final "| Spotify" anchored by $. Both parts are
    // trimmed, and a text that does not match gives nullopt.
    static std::optional<std::pair<QString, QString>> songBy(const QString& text)
    {
        static const QRegularExpression songBy(
            QStringLiteral("^(.*?)\\s+-\\s+song (?:and lyrics )?by\\s+(.*?)\\s*\\|\\s*Spotify$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch named = songBy.match(text);
        if (!named.hasMatch())
            return std::nullopt;
        return std::pair{named.captured(1).trimmed(), named.captured(2).trimmed()};
    }
    // Only the trailing occurrence is removed, with any whitespace before the bar: "x | Spotify |
    // Spotify" becomes "x | Spotify".
    static QString withoutSpotify(const QString& text)
    {
        static const QRegularExpression suffix(QStringLiteral("\\s*\\|\\s*Spotify$"));
        return QString(text).remove(suffix);
    }
};

// Calls next() until it yields an empty optional. Each href and text is converted with toString()
// so the result compares with the reference's QString pairs.
QList<std::pair<QString, QString>> scanned(const QString& html)
{
    QList<std::pair<QString, QString>> found;
    WebSearchPage::Scanner scanner(html);
    while (const auto anchor = scanner.next())
        found.append({anchor->href.toString(), anchor->text.toString()});
    return found;
}

// Pages and texts made of the pieces the patterns turn on, in random order.
QString randomText(QRandomGenerator& random, const QStringList& pieces, int maxPieces)
{
    QString text;
    // bounded() excludes its upper limit, so count lies in 0..maxPieces inclusive and an empty
    // text can occur.
    const int count = int(random.bounded(maxPieces + 1));
    for (int i = 0; i < count; ++i)
        text += pieces[int(random.bounded(qsizetype(pieces.size())))];
    return text;
}

const QString trackPage = QStringLiteral("https://open.spotify.com/track/");

QString trackId(int n)
{
    // Right-aligns n in a 22-character field padded with 'T'. For n = 3 that gives twenty-one 'T's
    // followed by "3", so every id has the same length and each n gives a different id.
    return QStringLiteral("%1").arg(n, 22, 10, QLatin1Char('T'));
}

} // namespace

TEST(WebSearchPage, ReadsTheAnchorsAsThePatternDoes)
{
    // Each case isolates one thing the pattern turns on: an empty page, an empty href, two hrefs,
    // a '>' inside an href or inside another attribute, an anchor never closed before the next
    // one, a newline in the text, a repeated class, and input cut off mid-tag.
    const QStringList cases{
        QString(),
        QStringLiteral("<a class=\"result__a\" href=\"x\">t</a>"),
        QStringLiteral("<a class=\"result__a\" href=\"\">t</a>"),
        QStringLiteral("<a class=\"result__a\" href=\"a\" href=\"b\">t</a>"),
        QStringLiteral("<a class=\"result__a\" href=\"a>b\">t</a>"),
        QStringLiteral("<a class=\"result__a\" href=\"a\" data=\"x>y\">t</a>"),
        QStringLiteral("<a class=\"result__a\" href=\"a\">no end <a class=\"result__a\" href=\"b\">t</a>"),
        QStringLiteral("<a class=\"result__a\" href=\"a\">one</a><a class=\"result__a\" href=\"b\">two\n</a>"),
        QStringLiteral("<a class=\"result__a\" class=\"result__a\" href=\"a\">t</a>"),
        QStringLiteral("class=\"result__a\" href=\"a\" href=\"b>\" href=\"\">x</a>"),
        QStringLiteral("class=\"result__a\" href=\"a"),
        QStringLiteral("class=\"result__a\">href=\"a\">x</a>"),
    };
    for (const QString& html : cases)
        EXPECT_EQ(scanned(html), Reference::anchors(html)) << html.toStdString();

    // A fixed seed makes the random pages the same on every run, so a failure reproduces.
    QRandomGenerator random(20261217);
    const QStringList pieces{QStringLiteral("class=\"result__a\""), QStringLiteral(" href=\""),
        QStringLiteral("href=\""), QStringLiteral("\""), QStringLiteral(">"), QStringLiteral("<"),
        QStringLiteral("</a>"), QStringLiteral("</a"), QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("\n"),
        QStringLiteral("<b>")};
    // ASSERT_EQ stops at the first disagreement instead of reporting thousands of them.
    for (int i = 0; i < 4000; ++i) {
        const QString html = randomText(random, pieces, 24);
        ASSERT_EQ(scanned(html), Reference::anchors(html)) << html.toStdString();
    }
}

TEST(WebSearchPage, SplitsAndDecodesTextsAsThePatternsDo)
{
    const QStringList cases{
        QStringLiteral("Song - song and lyrics by Artist | Spotify"),
        QStringLiteral("Song - song by A, B | Spotify"),
        QStringLiteral("A - B - song by C |  Spotify"),
        QStringLiteral("Song  -  song by   |Spotify"),
        QStringLiteral("Song - song by X | Spotify\n"),
        QStringLiteral("Song - song and lyrics byX | Spotify"),
        QStringLiteral("Song - song by | Spotify"),
        QStringLiteral("Song -song by X | Spotify"),
        QStringLiteral("Just a title | Spotify"),
        QStringLiteral("| Spotify"),
        QStringLiteral("Spotify"),
        QStringLiteral("x | Spotify | Spotify"),
        QStringLiteral("<b>a</b> &amp;lt; <i"),
        QStringLiteral("<<<>"),
    };
    QRandomGenerator random(1217);
    // Besides the title pattern's own words, the pieces include tab, newline and a non-breaking
    // space, so whitespace handling is compared beyond plain spaces. '<', '>' and "&amp;" exercise
    // unescape.
    const QStringList pieces{QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("-"),
        QStringLiteral("song "), QStringLiteral("and lyrics "), QStringLiteral("by"), QStringLiteral("|"),
        QStringLiteral("Spotify"), QStringLiteral("x"), QStringLiteral("<"), QStringLiteral(">"),
        QStringLiteral("&amp;"), QStringLiteral("\u00a0")};
    QStringList texts = cases;
    for (int i = 0; i < 6000; ++i)
        texts.append(randomText(random, pieces, 16));
    for (const QString& text : texts) {
        // All three helpers are checked on the same text, covering both the listed cases and the
        // 6000 random ones.
        ASSERT_EQ(WebSearchPage::songBy(text), Reference::songBy(text)) << text.toStdString();
        ASSERT_EQ(WebSearchPage::withoutSpotify(text), Reference::withoutSpotify(text)) << text.toStdString();
        ASSERT_EQ(WebSearchPage::unescape(text), Reference::unescape(text)) << text.toStdString();
    }
}

// Pages built to make a backtracking matcher retry from every position: the reader examines each
// character a few times at most, and finds nothing in them.
TEST(WebSearchPage, HostilePagesCostTheirSizeOnly)
{
    const qsizetype size = 2 * 1024 * 1024;
    // Repeats the unit until the page reaches at least size characters, then appends end. Every
    // page is therefore just over 2 Mi characters.
    const auto filled = [size](const QString& unit, const QString& end = QString()) {
        QString page;
        while (page.size() < size)
            page += unit;
        return page + end;
    };
    const struct {
        const char* name;
        QString html;
    } pages[] = {
        {"unclosed anchors", filled(QStringLiteral("<a class=\"result__a\" href=\"https://open.spotify.com/\">x "))},
        {"tags that never end", filled(QStringLiteral("class=\"result__a\" href=\"a\" "))},
        {"addresses that never end", filled(QStringLiteral("class=\"result__a\" href=\"x"), QStringLiteral(">"))},
        {"one tag, many addresses", QStringLiteral("class=\"result__a\"") + filled(QStringLiteral(" href=\"a\""))},
        {"a close far behind", filled(QStringLiteral("class=\"result__a\" href=\"b\"")) + QStringLiteral(">")},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        qint64 work = 0;
        // work is an out-parameter that results fills with the amount of scanning it did. None of
        // these pages holds a complete anchor, so the list is empty.
        EXPECT_TRUE(WebSearchPage::results(page.html, 15, &work).isEmpty());
        // A bound proportional to the page, at 4 per character, fails any matcher that rescans
        // from every start position.
        EXPECT_LE(work, 4 * page.html.size());
    }
}

// Anchors whose texts are built to make the title patterns and the tag removal retry from every
// position: the page gives its tracks, and the work stays a small multiple of its size.
TEST(WebSearchPage, HostileAnchorTextsCostTheirSizeOnly)
{
    const qsizetype size = 128 * 1024;
    const auto repeated = [size](const QString& unit) {
        QString text;
        while (text.size() < size)
            text += unit;
        return text;
    };
    const QString texts[] = {
        repeated(QStringLiteral(" - song by x ")),
        repeated(QStringLiteral(" ")) + QStringLiteral("x"),
        repeated(QStringLiteral("<")),
        repeated(QStringLiteral("| ")) + QStringLiteral("Spotif"),
    };
    QString html;
    // Fifteen anchors pointing at track pages, cycling through the four texts by i % 4. Each text
    // gets " | Spotify" appended, so all of them reach the title helpers.
    for (int i = 0; i < 15; ++i)
        html += QStringLiteral("<a class=\"result__a\" href=\"%1%2\">%3 | Spotify</a>\n")
                    .arg(trackPage, trackId(i), texts[i % 4]);
    qint64 work = 0;
    const QList<SearchResult> results = WebSearchPage::results(html, 15, &work);
    // All fifteen anchors must still yield results despite their oversized texts.
    ASSERT_EQ(results.size(), 15);
    // After trimming, text 0 reads "- song by x  - song by x ... | Spotify". The lazy title stops
    // at its first "- song by x", and everything after the next " - song by " up to the final bar
    // becomes the artist.
    EXPECT_EQ(results[0].title, QStringLiteral("- song by x"));
    EXPECT_TRUE(results[0].artist.startsWith(QStringLiteral("x  - song by x  -")));
    EXPECT_TRUE(results[0].artist.endsWith(QStringLiteral("- song by x")));
    // Text 1 is blanks then "x": it has no "song by" part, so the Spotify suffix is dropped and
    // the rest trimmed, leaving the title "x".
    EXPECT_EQ(results[1].title, QStringLiteral("x"));
    EXPECT_LE(work, 8 * html.size());
}
