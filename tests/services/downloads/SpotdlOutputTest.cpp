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
    const QStringList input = {
        "  Artist - One: Downloading  ",
        "",
        "   ",
        "Downloaded \"Artist - One\": https://music.youtube.com/watch?v=x",
        "Artist - One: Done",
        "LookupError: No results found for song: Artist - Title",
        "Artist - Title (Live): Downloading",
        "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC AudioProviderError: YT-DLP download error",
        "Downloaded \"Artist - Two\"",
        "NotDownloaded \"x\"",
    };
    for (const QString& line : input)
        output.handleLine(line);
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.first(), "Artist - One: Downloading");
    EXPECT_EQ(counts, QList<int>({1, 2}));
    EXPECT_EQ(output.notFound(), QStringList({"Artist - Title"}));
    EXPECT_EQ(output.pending(), QStringList({"Artist - Title (Live)"}));
    EXPECT_EQ(output.providerErrors(), QStringList({"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC"}));
    EXPECT_EQ(output.errors(), QStringList({input.at(5), input.at(7)}));
    // The not-found name is the start of the pending one: only the longer stays; something is
    // still pending, so the provider error is not added.
    EXPECT_EQ(output.failedNames(), QStringList({"Artist - Title (Live)"}));
}

TEST(SpotdlOutput, FailedNames)
{
    const QString track = QStringLiteral("https://open.spotify.com/track/abc");
    EXPECT_EQ(SpotdlOutput::failedNames({}, {}, {track}), QStringList({track}));
    EXPECT_EQ(SpotdlOutput::failedNames({"A"}, {"B"}, {track}), QStringList({"A", "B"}));
    EXPECT_EQ(SpotdlOutput::failedNames({"A", "", "A", "B"}, {"A"}, {}), QStringList({"A", "B"}));
    EXPECT_EQ(SpotdlOutput::failedNames({"Song", "Song (Live)", "Song (Live) [Remix]"}, {}, {}),
        QStringList({"Song (Live) [Remix]"}));
}

TEST(SpotdlOutput, LinesSurviveReadsThatSplitThem)
{
    SpotdlLineReader reader;
    const QByteArray text = QStringLiteral("Beyoncé - Déjà Vu: Done\r\nsecond").toUtf8();
    const qsizetype split = text.indexOf("\xc3\xa9") + 1; // inside the é
    EXPECT_TRUE(reader.feed(text.left(split)).isEmpty());
    const QStringList lines = reader.feed(text.mid(split));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("Beyoncé - Déjà Vu: Done"));
    EXPECT_EQ(reader.finish(), QStringList({"second"}));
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
    const QStringList switches = {"PYTHONIOENCODING=utf-8", "PYTHONUTF8=1", "NO_COLOR=1"};
    const Case cases[] = {
        {{"HOME=/h", "PATH=/usr/bin:/bin"}, P::Linux, QStringList{"HOME=/h", "PATH=/t:/usr/bin:/bin"} + switches},
        {{"Path=/x"}, P::Linux, QStringList{"Path=/x", "PATH=/t:"} + switches},
        {{"Path=C:\\Win", "PATH=D:\\"}, P::Windows, QStringList{"Path=/t;C:\\Win", "PATH=D:\\"} + switches},
        {{"A=1"}, P::Windows, QStringList{"A=1", "PATH=/t;"} + switches},
        {{"PATH", "NO_COLOR=0", "PYTHONUTF8=0"}, P::Linux, QStringList{"PATH=/t:"} + switches},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpotdlRunner::environmentFor(c.environment, "/t", c.platform), c.expected)
            << c.environment.join(' ').toStdString();
}

TEST(SpotdlRunnerRules, OnlySpotifyAndYouTubeLinksAreHandedOn)
{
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
