/*
 * Tests the command palette's search: folding text, scoring query tokens against one entry,
 * ranking and capping the result list. Entries carry a no-op action, and results are compared by
 * title only, so the checks pin down which entries come back and in what order.
 */
#include <gtest/gtest.h>

#include "widgets/shell/palette/CommandSearch.h"

namespace {

CommandEntry entry(CommandKind kind, const QString& title, const QString& subtitle = QString())
{
    return CommandEntry{kind, title, subtitle, [] {}};
}

QStringList titles(const CommandList& list)
{
    QStringList out;
    for (const CommandEntry& e : list)
        out << e.title;
    return out;
}

TEST(CommandSearchTest, FoldsTurkishLettersAndLowersTheRestByUnit)
{
    // Upper and lower Turkish letters both fold to plain ASCII, so a query typed either way meets
    // the same text.
    EXPECT_EQ(foldCommandText(QStringLiteral("ŞARKI")), QStringLiteral("sarki"));
    EXPECT_EQ(foldCommandText(QStringLiteral("şarkı")), QStringLiteral("sarki"));
    EXPECT_EQ(foldCommandText(QStringLiteral("İstanbul")), QStringLiteral("istanbul"));
    EXPECT_EQ(foldCommandText(QStringLiteral("ĞÜÖÇ Éa")), QStringLiteral("guoc éa"));
    // No language rules: a Greek final sigma stays, and "İ" never becomes "i̇".
    EXPECT_EQ(foldCommandText(QStringLiteral("ΟΔΟΣ")), QStringLiteral("οδοσ"));
    // A size of 1 shows that the dotted capital folds to a single unit, not a letter plus a
    // combining dot.
    EXPECT_EQ(foldCommandText(QStringLiteral("İ")).size(), 1);
}

TEST(CommandSearchTest, ScoresTokensByWhereTheyMatch)
{
    const CommandEntry rock = entry(CommandKind::Playlist, QStringLiteral("Rock Anthems"), QStringLiteral("Playlist"));
    const CommandEntry next = entry(CommandKind::Action, QStringLiteral("Next"));
    const CommandEntry artist = entry(CommandKind::Artist, QStringLiteral("Tarkan"), QStringLiteral("Artist"));
    struct Case {
        const CommandEntry* entry;
        const char* query;
        int score;
    };
    // These expectations give a token 100 at the title's start, 70 at a later word's start, 50
    // inside a word and 25 in the subtitle. Tokens add up, so "rock play" is 100 + 25 and "ne x"
    // is 100 + 50. A token that matches nowhere, such as "jazz", makes the whole entry 0.
    const QList<Case> cases{
        {&rock, "anth", 70},
        {&rock, "rock play", 125},
        {&rock, "rock jazz", 0},
        {&rock, "ck", 50},
        {&next, "NEXT", 100},
        {&next, "ne x", 150},
        {&artist, "artist", 25},
        {&artist, "art ist", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(CommandSearch::score(*c.entry, CommandSearch::tokens(QString::fromUtf8(c.query))), c.score);
    }
}

TEST(CommandSearchTest, RanksBestFirstAndKeepsListOrderForTies)
{
    const CommandList entries{
        entry(CommandKind::Song, QStringLiteral("Next To Me"), QStringLiteral("Imagine Dragons")),
        entry(CommandKind::Action, QStringLiteral("Next")),
        entry(CommandKind::Song, QStringLiteral("The Next Day"), QStringLiteral("Bowie")),
        entry(CommandKind::Song, QStringLiteral("Annexed")),
        entry(CommandKind::Song, QStringLiteral("Unrelated")),
    };
    // Both "Next" titles score 100 and keep their list order, and "The Next Day" follows at 70.
    // "Annexed" and "Unrelated" do not contain "next", so they drop out.
    EXPECT_EQ(titles(searchCommands(entries, QStringLiteral("next"))),
        (QStringList{QStringLiteral("Next To Me"), QStringLiteral("Next"), QStringLiteral("The Next Day")}));
    // "Annexed" matches "nex" only inside a word, so it comes last.
    EXPECT_EQ(titles(searchCommands(entries, QStringLiteral("nex"))),
        (QStringList{QStringLiteral("Next To Me"), QStringLiteral("Next"), QStringLiteral("The Next Day"),
            QStringLiteral("Annexed")}));
}

TEST(CommandSearchTest, FindsAcrossTurkishFolding)
{
    const CommandList entries{
        entry(CommandKind::Song, QStringLiteral("istanbul")),
        entry(CommandKind::Playlist, QStringLiteral("Şarkılar"), QStringLiteral("Playlist")),
    };
    EXPECT_EQ(titles(searchCommands(entries, QStringLiteral("İSTANBUL"))), QStringList{QStringLiteral("istanbul")});
    EXPECT_EQ(titles(searchCommands(entries, QStringLiteral("sarki"))), QStringList{QStringLiteral("Şarkılar")});
}

TEST(CommandSearchTest, BlankQueryGivesTheFirstFortyActionsAndMatchesAreCapped)
{
    CommandList entries;
    for (int i = 0; i < 45; ++i) {
        entries << entry(CommandKind::Song, QStringLiteral("Song %1").arg(i));
        entries << entry(CommandKind::Action, QStringLiteral("Action %1").arg(i));
    }
    // A null query and an all-whitespace query both count as blank, and each gives the first 40
    // Action entries in list order with no songs.
    for (const QString& blank : {QString(), QStringLiteral("   \t ")}) {
        const CommandList shown = searchCommands(entries, blank);
        ASSERT_EQ(shown.size(), 40);
        EXPECT_EQ(shown.first().title, QStringLiteral("Action 0"));
        EXPECT_EQ(shown.last().title, QStringLiteral("Action 39"));
    }
    // All 45 songs match, but the result is cut to 40.
    EXPECT_EQ(searchCommands(entries, QStringLiteral("song")).size(), 40);
    // A blank query shows no song even when the list holds nothing else.
    EXPECT_TRUE(searchCommands(CommandList{entry(CommandKind::Song, QStringLiteral("x"))}, QString()).isEmpty());
}

} // namespace
