/*
 * Checks how SpotdlOutput reads spotDL's text lines. Lines are trimmed and forwarded, "Downloaded"
 * lines bump a counter, and names or links are collected as not found, still pending or provider
 * errors. The static failedNames then merges those lists. It also checks that SpotdlLineReader
 * rebuilds lines from reads that cut UTF-8 characters apart, and it covers the SpotdlRunner rules
 * for the child environment and for which links may be handed on.
 */
#include <gtest/gtest.h>

#include "services/downloads/SpotdlOutput.h"
#include "services/downloads/SpotdlRunner.h"

TEST(SpotdlOutput, LinesFeedTheCounterNamesAndErrors)
{
    SpotdlOutput output;
    QStringList lines;
    QList<int> counts;
    output.onLine = [&](const QString& l) { lines.append(l); };
    output.onCount = [&](int n) { counts.append(n); };
    // Empty and whitespace-only lines are not forwarded, so ten inputs produce eight trimmed
    // lines.
    const QStringList input = {
        QStringLiteral("  Artist - One: Downloading  "),
        QStringLiteral(""),
        QStringLiteral("   "),
        QStringLiteral("Downloaded \"Artist - One\": https://music.youtube.com/watch?v=x"),
        QStringLiteral("Artist - One: Done"),
        QStringLiteral("LookupError: No results found for song: Artist - Title"),
        QStringLiteral("Artist - Title (Live): Downloading"),
        QStringLiteral(
            "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC AudioProviderError: YT-DLP download error"),
        QStringLiteral("Downloaded \"Artist - Two\""),
        QStringLiteral("NotDownloaded \"x\""),
    };
    for (const QString& line : input)
        output.handleLine(line);
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("Artist - One: Downloading"));
    // Only the two lines that start with Downloaded and a quoted name raise the count.
    // "NotDownloaded" does not.
    EXPECT_EQ(counts, QList<int>({1, 2}));
    EXPECT_EQ(output.notFound(), QStringList({QStringLiteral("Artist - Title")}));
    // "Artist - One" was marked Downloading and then Done, so it left the pending list. "Artist -
    // Title (Live)" never reached Done.
    EXPECT_EQ(output.pending(), QStringList({QStringLiteral("Artist - Title (Live)")}));
    // For a provider error, the link before "AudioProviderError" is what gets kept.
    EXPECT_EQ(output.providerErrors(),
        QStringList({QStringLiteral("https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC")}));
    EXPECT_EQ(output.errors(), QStringList({input.at(5), input.at(7)}));
    // The not-found name is the start of the pending one: only the longer stays; something is
    // still pending, so the provider error is not added.
    EXPECT_EQ(output.failedNames(), QStringList({QStringLiteral("Artist - Title (Live)")}));
}

TEST(SpotdlOutput, FailedNames)
{
    const QString track = QStringLiteral("https://open.spotify.com/track/abc");
    // A link in the last list is returned only when the first two lists are empty.
    EXPECT_EQ(SpotdlOutput::failedNames({}, {}, {track}), QStringList({track}));
    EXPECT_EQ(SpotdlOutput::failedNames({QStringLiteral("A")}, {QStringLiteral("B")}, {track}),
        QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // Empty names and repeats across and within the lists are dropped, and first-seen order is
    // kept.
    EXPECT_EQ(
        SpotdlOutput::failedNames({QStringLiteral("A"), QStringLiteral(""), QStringLiteral("A"), QStringLiteral("B")},
            {QStringLiteral("A")}, {}),
        QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // When a name is the start of another, only the longest one survives.
    EXPECT_EQ(
        SpotdlOutput::failedNames(
            {QStringLiteral("Song"), QStringLiteral("Song (Live)"), QStringLiteral("Song (Live) [Remix]")}, {}, {}),
        QStringList({QStringLiteral("Song (Live) [Remix]")}));
}

TEST(SpotdlOutput, LinesSurviveReadsThatSplitThem)
{
    SpotdlLineReader reader;
    const QByteArray text = QStringLiteral("Beyoncé - Déjà Vu: Done\r\nsecond").toUtf8();
    // "é" is the two bytes c3 a9. Splitting one past its index leaves the first read ending
    // halfway through the character.
    const qsizetype split = text.indexOf("\xc3\xa9") + 1; // inside the é
    // With no line ending yet, nothing is returned and the partial bytes are held back.
    EXPECT_TRUE(reader.feed(text.left(split)).isEmpty());
    const QStringList lines = reader.feed(text.mid(split));
    ASSERT_EQ(lines.size(), 1);
    // The line is trimmed before comparing because the "\r" of "\r\n" may still be attached.
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("Beyoncé - Déjà Vu: Done"));
    // finish() hands over the unterminated tail once; a second call has nothing left.
    EXPECT_EQ(reader.finish(), QStringList({QStringLiteral("second")}));
    EXPECT_TRUE(reader.finish().isEmpty());
}

TEST(SpotdlRunnerRules, TheEnvironmentPutsTheToolsFirst)
{
    using P = SpotdlRunner::Platform;
    struct Case {
        QStringList environment;
        P platform;
        QStringList expected;
    };
    const QStringList switches = {
        QStringLiteral("PYTHONIOENCODING=utf-8"), QStringLiteral("PYTHONUTF8=1"), QStringLiteral("NO_COLOR=1")};
    // The tool folder is prefixed to the existing PATH with the platform's separator: ':' on
    // Linux, ';' on Windows, where the folder is written with backslashes. On Linux "Path" is a
    // different variable, so a new "PATH=/t:" is added. On Windows the existing "Path" entry is
    // the one prefixed and "PATH" is left alone. A bare "PATH" and the old switch values are
    // replaced, and the three switches are appended at the end.
    const Case cases[] = {
        {{QStringLiteral("HOME=/h"), QStringLiteral("PATH=/usr/bin:/bin")}, P::Linux,
            QStringList{QStringLiteral("HOME=/h"), QStringLiteral("PATH=/t:/usr/bin:/bin")} + switches},
        {{QStringLiteral("Path=/x")}, P::Linux,
            QStringList{QStringLiteral("Path=/x"), QStringLiteral("PATH=/t:")} + switches},
        {{QStringLiteral("Path=C:\\Win"), QStringLiteral("PATH=D:\\")}, P::Windows,
            QStringList{QStringLiteral("Path=\\t;C:\\Win"), QStringLiteral("PATH=D:\\")} + switches},
        {{QStringLiteral("A=1")}, P::Windows,
            QStringList{QStringLiteral("A=1"), QStringLiteral("PATH=\\t;")} + switches},
        {{QStringLiteral("PATH"), QStringLiteral("NO_COLOR=0"), QStringLiteral("PYTHONUTF8=0")}, P::Linux,
            QStringList{QStringLiteral("PATH=/t:")} + switches},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpotdlRunner::environmentFor(c.environment, QStringLiteral("/t"), c.platform), c.expected)
            << c.environment.join(QLatin1Char(' ')).toStdString();
}

TEST(SpotdlRunnerRules, OnlySpotifyAndYouTubeLinksAreHandedOn)
{
    // A link is accepted only with an http or https scheme and a Spotify or YouTube host, after
    // trimming. Option-like text, file and ftp links, a host that is merely mentioned in a query,
    // and empty text are refused.
    const std::pair<const char*, bool> links[] = {
        {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC", true},
        {"  http://youtu.be/dQw4w9WgXcQ ", true},
        {"https://music.youtube.com/watch?v=x", true},
        {"-x", false},
        {"--output=/etc spotify", false},
        {"file:///home/spotify/a", false},
        {"https://example.com/?u=open.spotify.com", false},
        {"ftp://open.spotify.com/track/x", false},
        {"", false},
    };
    for (const auto& [link, accepted] : links)
        EXPECT_EQ(SpotdlRunner::acceptsLink(QString::fromUtf8(link)), accepted) << link;
}
