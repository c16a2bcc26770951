#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

#include "services/search/SearchResult.h"

// The web search engine's plain HTML result page, read for the keyless Spotify search: the
// result anchors in page order, each found by
//     class="result__a"[^>]*href="([^"]+)"[^>]*>(.*?)</a>
// (the dot matching line breaks), and their texts split into title and artist. Every step runs
// in one pass over its text, so a hostile page costs what its size costs; the page itself is
// capped at maxBytes before it is read.
//
//     QList<SearchResult> found = WebSearchPage::results(QString::fromUtf8(body));
class WebSearchPage {
public:
    // Far above any real result page (tens of kilobytes); a larger answer is refused unread.
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

    struct Anchor {
        QStringView href; // the address as written, entities not decoded
        QStringView text; // the inner HTML
    };

    // Walks the result anchors of `html`, which must outlive the scanner. `work` counts the
    // characters examined, for tests.
    class Scanner {
    public:
        explicit Scanner(QStringView html, qint64* work = nullptr);
        std::optional<Anchor> next();

    private:
        qsizetype find(QStringView needle, qsizetype from, qsizetype to);
        qsizetype find(QChar c, qsizetype from, qsizetype to);

        QStringView m_html;
        qint64* m_work;
        qsizetype m_pos = 0;
        qsizetype m_lastClose = -1;
    };

    // The page's Spotify tracks, each once, at most `limit`, no thumbnails yet.
    static QList<SearchResult> results(QStringView html, int limit, qint64* work = nullptr);

    // Tags removed, the five entities decoded, trimmed.
    static QString unescape(QStringView html);
    // "Song - song [and lyrics ]by Artist | Spotify" as (title, artist), both trimmed. As in the
    // pattern, the text may end in one line feed after "Spotify". `work` counts the characters
    // examined, for tests.
    static std::optional<std::pair<QString, QString>> songBy(QStringView text, qint64* work = nullptr);
    // The text without a trailing "| Spotify" and the blanks around the bar.
    static QString withoutSpotify(QStringView text);
};
