/*
 * Ranks palette entries against a typed query. fold lowercases text and maps certain accented and
 * Turkish letters to plain ASCII letters, so "Şarkı" and "sarki" compare equal. tokens splits the
 * folded query on whitespace. score requires every token to hit the title or the subtitle and adds
 * a weight for each token by its best kind of hit. search keeps the entries that score above zero,
 * sorts them stably from high to low, and cuts the list at maxResults; an empty query returns only
 * actions, in list order.
 */
#include "widgets/shell/palette/CommandSearch.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

QString CommandSearch::fold(const QString& text)
{
    // Each input character gives exactly one output character. Both dotted and dotless forms of i
    // become plain i, so "İSTANBUL" folds to "istanbul".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x0131: // ı
        case 0x0130: // İ
        case u'I': out += u'i'; break;
        case 0x015F: // ş
        case 0x015E: // Ş
            out += u's';
            break;
        case 0x011F: // ğ
        case 0x011E: // Ğ
            out += u'g';
            break;
        case 0x00FC: // ü
        case 0x00DC: // Ü
            out += u'u';
            break;
        case 0x00F6: // ö
        case 0x00D6: // Ö
            out += u'o';
            break;
        case 0x00E7: // ç
        case 0x00C7: // Ç
            out += u'c';
            break;
        default: out += c.toLower();
        }
    }
    return out;
}

QStringList CommandSearch::tokens(const QString& query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Runs of whitespace split the query and empty pieces are dropped, so "  foo   bar " gives
    // ["foo", "bar"].
    return fold(query).split(blanks, Qt::SkipEmptyParts);
}

int CommandSearch::score(const CommandEntry& entry, const QStringList& tokens)
{
    const QString title = fold(entry.title);
    const QString subtitle = fold(entry.subtitle);
    int total = 0;
    // For each token, the first rule that matches wins. A token found nowhere makes the whole
    // score 0. With the title "Play next", the token "ne" is not a prefix of the title, but " ne"
    // is found, so it earns wordPrefixScore.
    for (const QString& token : tokens) {
        if (title.startsWith(token))
            total += titlePrefixScore;
        else if (title.contains(u' ' + token))
            total += wordPrefixScore;
        else if (title.contains(token))
            total += titleContainsScore;
        else if (subtitle.contains(token))
            total += subtitleScore;
        else
            return 0;
    }
    return total;
}

CommandList CommandSearch::search(const CommandList& entries, const QString& query)
{
    const QStringList words = tokens(query);
    CommandList out;
    // With no tokens, up to maxResults entries of kind Action are returned, in list order.
    if (words.isEmpty()) {
        for (const CommandEntry& entry : entries) {
            if (out.size() == maxResults)
                break;
            if (entry.kind == CommandKind::Action)
                out.append(entry);
        }
        return out;
    }
    // Each kept entry is stored as its score paired with its index, so the sort moves pairs and
    // the entries are copied only once, in the final order.
    std::vector<std::pair<int, qsizetype>> kept;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int s = score(entries[i], words);
        if (s > 0)
            kept.emplace_back(s, i);
    }
    // Ties keep the order of the entry list.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t count = std::min(kept.size(), static_cast<size_t>(maxResults));
    out.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i)
        out.append(entries[kept[i].second]);
    return out;
}
