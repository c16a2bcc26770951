#pragma once

#include <QString>
#include <QStringList>

#include "widgets/shell/palette/CommandEntry.h"

// Ranking of palette entries by the typed words: every word must match the title or the
// subtitle; a title that starts with it counts most.
class CommandSearch {
public:
    static constexpr int maxResults = 40;
    static constexpr int titlePrefixScore = 100;
    static constexpr int wordPrefixScore = 70;
    static constexpr int titleContainsScore = 50;
    static constexpr int subtitleScore = 25;

    // Turkish letters folded to their plain forms, every other UTF-16 unit lower-cased by
    // itself, never by a language's rules.
    static QString fold(const QString& text);
    // The folded query split at white space, empty pieces dropped.
    static QStringList tokens(const QString& query);
    // At most 40 entries, best first; a blank query gives the first 40 actions in list order.
    static CommandList search(const CommandList& entries, const QString& query);
    // 0 when a token matches nowhere.
    static int score(const CommandEntry& entry, const QStringList& tokens);
};

inline QString foldCommandText(const QString& text)
{
    return CommandSearch::fold(text);
}

inline CommandList searchCommands(const CommandList& entries, const QString& query)
{
    return CommandSearch::search(entries, query);
}
