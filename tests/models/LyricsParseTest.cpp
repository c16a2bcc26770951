/*
 * Checks how Lyrics::parse turns LRC-style text into ordered lines and how indexAt finds the line
 * for a play position. Each parameterised case flattens the parsed lines through timedOf into
 * millisecond and text pairs and compares them one by one. The remaining tests cover input that
 * yields no lyrics at all and the search over timed lines.
 */
#include <gtest/gtest.h>

#include "models/library/Lyrics.h"

using namespace std::chrono;

namespace {

struct Timed {
    qint64 ms;
    QString text;
};

// Untimed lines become -1, so timed and plain results share one comparable shape; the expected
// lists in the cases use the same mark.
std::vector<Timed> timedOf(const Lyrics& lyrics)
{
    std::vector<Timed> out;
    for (const auto& line : lyrics.lines())
        out.push_back({line.time ? line.time->count() : -1, line.text});
    return out;
}

struct ParseCase {
    const char* name;
    QString text;
    std::vector<Timed> expected; // ms -1 for an untimed line
};

class LyricsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LyricsParse, Lines)
{
    const auto& c = GetParam();
    const auto lyrics = Lyrics::parse(c.text);
    ASSERT_TRUE(lyrics.has_value());
    const auto got = timedOf(*lyrics);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].ms, c.expected[i].ms) << "line " << i;
        EXPECT_EQ(got[i].text, c.expected[i].text) << "line " << i;
    }
    // Synced is expected exactly when the first expected line is timed; in these cases timed input
    // keeps no untimed line, as mixedKeepsTimedSorted shows by dropping its loose text.
    EXPECT_EQ(lyrics->synced(), c.expected.front().ms >= 0);
}

// The cases pin the time forms: one fraction digit is tenths (12.5 s gives 12500), two are
// hundredths and three thousandths, a colon may stand for the dot (1 min 2.3 s gives 62300), and
// seconds past 59 are kept. Text after tags is trimmed, lines are sorted by time, and the offset
// header is not applied.
INSTANTIATE_TEST_SUITE_P(Cases, LyricsParse,
    ::testing::Values(
        ParseCase{"fractionOfOneDigit", QStringLiteral("[00:12.5]Hello"), {{12500, QStringLiteral("Hello")}}},
        ParseCase{"colonBeforeFraction", QStringLiteral("[01:02:3]x"), {{62300, QStringLiteral("x")}}},
        ParseCase{"twoDigitFraction", QStringLiteral("[00:01.05]a\n[00:02.050]b"),
            {{1050, QStringLiteral("a")}, {2050, QStringLiteral("b")}}},
        ParseCase{"secondsPast59", QStringLiteral("[00:75]late"), {{75000, QStringLiteral("late")}}},
        ParseCase{"twoTagsOneText", QStringLiteral("[00:20]Chorus\n[00:10][00:20.5] Chorus "),
            {{10000, QStringLiteral("Chorus")}, {20000, QStringLiteral("Chorus")}, {20500, QStringLiteral("Chorus")}}},
        ParseCase{"mixedKeepsTimedSorted", QStringLiteral("intro text\n[00:30]b\nloose\n[00:05]a\r\n[00:40]"),
            {{5000, QStringLiteral("a")}, {30000, QStringLiteral("b")}, {40000, QStringLiteral("")}}},
        ParseCase{
            "headersDropped", QStringLiteral("[ar:Someone]\n[offset:500]\n[00:01]x"), {{1000, QStringLiteral("x")}}},
        ParseCase{"plainTrimsOuterBlankLines", QStringLiteral("\n  \nfirst\n\nsecond \r\n\n"),
            {{-1, QStringLiteral("first")}, {-1, QStringLiteral("")}, {-1, QStringLiteral("second")}}},
        ParseCase{"plainHeaderOnlyLinesDropped", QStringLiteral("[ti:Song]\nwords"), {{-1, QStringLiteral("words")}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(LyricsParseNone, BlankOrHeadersOnly)
{
    EXPECT_FALSE(Lyrics::parse(std::nullopt));
    EXPECT_FALSE(Lyrics::parse(QString()));
    EXPECT_FALSE(Lyrics::parse(QStringLiteral(" \n\r\n\t")));
    EXPECT_FALSE(Lyrics::parse(QStringLiteral("[ar:Someone]\n\n[offset:10]")));
}

// indexAt gives the last line whose time is not after the position: 19999 ms still falls on the 10
// s line, anything before 10 s gives -1, and plain lyrics give -1.
TEST(LyricsIndexAt, BisectsTimedLines)
{
    const auto lyrics = Lyrics::parse(QStringLiteral("[00:10]a\n[00:20]b\n[00:30]c"));
    ASSERT_TRUE(lyrics);
    EXPECT_EQ(lyrics->indexAt(milliseconds(9999)), -1);
    EXPECT_EQ(lyrics->indexAt(milliseconds(10000)), 0);
    EXPECT_EQ(lyrics->indexAt(milliseconds(19999)), 0);
    EXPECT_EQ(lyrics->indexAt(milliseconds(20000)), 1);
    EXPECT_EQ(lyrics->indexAt(minutes(5)), 2);

    const auto plain = Lyrics::parse(QStringLiteral("a\nb"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->indexAt(minutes(1)), -1);
}

} // namespace
