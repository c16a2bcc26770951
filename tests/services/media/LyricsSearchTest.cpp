/*
 * Tests the helpers the lyrics service uses to search. They build the ordered list of queries from
 * a title and an artist or channel, clean titles, strip channel suffixes, take the first credited
 * artist, form-encode a query, and pick the best entry from a JSON search answer. No test here
 * touches the network; the fake server header is used only for its entry builder.
 */
#include <QJsonArray>
#include <gtest/gtest.h>

#include "fakes/FakeLrclib.h"
#include "services/media/LyricsService.h"

using tavix::test::FakeLrclib;

namespace {

TEST(LyricsQueries, VideoTitleOfAVevoChannel)
{
    // A title with an artist prefix and a video suffix, from a channel name with a suffix. The
    // queries go from the cleaned track with the stripped artist, to the full cleaned title with
    // that artist, then to free text with and without the artist.
    const auto queries =
        LyricsService::searchQueries(QStringLiteral("Artist - Song (Official Video)"), QStringLiteral("ArtistVEVO"));
    const QList<LyricsQuery> expected{
        LyricsQuery::trackAndArtist(QStringLiteral("Song"), QStringLiteral("Artist")),
        LyricsQuery::trackAndArtist(QStringLiteral("Artist - Song"), QStringLiteral("Artist")),
        LyricsQuery::freeText(QStringLiteral("Artist Artist - Song")),
        LyricsQuery::freeText(QStringLiteral("Artist - Song")),
    };
    EXPECT_EQ(queries, expected);
}

TEST(LyricsQueries, FeaturedArtistsAndEmptyArtist)
{
    // A two-act artist string yields queries with the full string and with the first credited
    // artist alone, and the featured guest is dropped from the track.
    EXPECT_EQ(LyricsService::searchQueries(QStringLiteral("Song feat. Guest"), QStringLiteral("Main & Other")),
        (QList<LyricsQuery>{
            LyricsQuery::trackAndArtist(QStringLiteral("Song"), QStringLiteral("Main & Other")),
            LyricsQuery::trackAndArtist(QStringLiteral("Song"), QStringLiteral("Main")),
            LyricsQuery::freeText(QStringLiteral("Main Song")),
            LyricsQuery::freeText(QStringLiteral("Song")),
        }));
    // No artist: the track-and-artist additions become the free-text query of the track.
    EXPECT_EQ(LyricsService::searchQueries(QStringLiteral("Song"), QStringLiteral(" ")),
        (QList<LyricsQuery>{LyricsQuery::freeText(QStringLiteral("Song"))}));
    // A blank title leaves only the artist's free-text query; nothing at all without an artist.
    EXPECT_EQ(LyricsService::searchQueries(QStringLiteral("  "), QStringLiteral("Someone")),
        (QList<LyricsQuery>{LyricsQuery::freeText(QStringLiteral("Someone"))}));
    EXPECT_TRUE(LyricsService::searchQueries(QStringLiteral("  "), QStringLiteral("")).isEmpty());
}

TEST(LyricsQueries, FormEncodingUsesPlusForBlanks)
{
    // Blanks become plus signs, so a literal plus must be escaped as %2B; non-ASCII text is
    // encoded as its UTF-8 bytes.
    EXPECT_EQ(LyricsQuery::trackAndArtist(QStringLiteral("A & B"), QStringLiteral("C+D é")).formEncoded(),
        QByteArray("track_name=A+%26+B&artist_name=C%2BD+%C3%A9"));
}

struct TextCase {
    const char* in;
    const char* out;
};

class CleanTitle : public ::testing::TestWithParam<TextCase> {};
TEST_P(CleanTitle, Cleans)
{
    EXPECT_EQ(LyricsService::cleanTitle(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}
// Cleaning removes bracketed video or lyrics tags, suffixes after a dash or en dash, featured
// credits, a channel after a bar, hashtags, extra blanks and stray punctuation at the edges. A
// title that would become empty, and a bracket naming a remix, are kept as given.
INSTANTIATE_TEST_SUITE_P(Cases, CleanTitle,
    ::testing::Values(TextCase{"Song (Official Video)", "Song"}, TextCase{"Song [HD] (Lyrics)", "Song"},
        TextCase{"Şarkı (Sözleri)", "Şarkı"}, TextCase{"Song - 2011 Remastered Version", "Song"},
        TextCase{"Song – Live at Wembley", "Song"}, TextCase{"Song ft. Guest", "Song"},
        TextCase{"Song | Channel", "Song"}, TextCase{"Song #shorts #music", "Song"},
        TextCase{"  Song    Title  ", "Song Title"}, TextCase{"- Song :", "Song"},
        TextCase{"(Official Video)", "(Official Video)"}, TextCase{"Holiday (Remix)", "Holiday (Remix)"}));

class ChannelName : public ::testing::TestWithParam<TextCase> {};
TEST_P(ChannelName, Strips)
{
    EXPECT_EQ(LyricsService::channelName(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}
// A name that is only the suffix is kept rather than becoming empty, and surrounding blanks are
// trimmed.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelName,
    ::testing::Values(TextCase{"Artist - Topic", "Artist"}, TextCase{"ArtistVEVO", "Artist"}, TextCase{"VEVO", "VEVO"},
        TextCase{"Band Official", "Band"}, TextCase{" Plain ", "Plain"}));

class PrimaryArtist : public ::testing::TestWithParam<TextCase> {};
TEST_P(PrimaryArtist, FirstCredited)
{
    EXPECT_EQ(LyricsService::primaryArtist(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}
// A separator counts only as a whole separator, so a word that merely starts like one, or a
// leading separator, leaves the name unchanged. The first artist also loses a channel suffix.
INSTANTIATE_TEST_SUITE_P(Cases, PrimaryArtist,
    ::testing::Values(TextCase{"A, B", "A"}, TextCase{"A feat. B", "A"}, TextCase{"A ft. B", "A"}, TextCase{"A/B", "A"},
        TextCase{"A + B", "A"}, TextCase{"ArtistVEVO & Friend", "Artist"}, TextCase{"Feature", "Feature"},
        TextCase{"& only", "& only"}));

TEST(LyricsPickBest, DurationToleranceAndPenalties)
{
    // pickBest takes the entries, the song's length in seconds and a tolerance. 210 against 200 is
    // 10 off, inside 15 but outside 8; 240 is 40 off and needs the 45 tolerance.
    const QJsonArray at210{FakeLrclib::entry(QStringLiteral("[00:01]x"), QStringLiteral("x"), 210)};
    EXPECT_EQ(LyricsService::pickBest(at210, 200, 15), QStringLiteral("[00:01]x"));
    EXPECT_FALSE(LyricsService::pickBest(at210, 200, 8));
    const QJsonArray at240{FakeLrclib::entry(QStringLiteral("[00:01]x"), QStringLiteral("x"), 240)};
    EXPECT_FALSE(LyricsService::pickBest(at240, 200, 15));
    EXPECT_TRUE(LyricsService::pickBest(at240, 200, 45));

    // No target: a synced entry beats earlier plain-only ones.
    const QJsonArray mixed{FakeLrclib::entry(std::nullopt, QStringLiteral("plain one"), 100),
        FakeLrclib::entry(QStringLiteral(""), QStringLiteral("plain two")),
        FakeLrclib::entry(QStringLiteral("[00:02]synced"), QStringLiteral("p"))};
    EXPECT_EQ(LyricsService::pickBest(mixed, std::nullopt, 15), QStringLiteral("[00:02]synced"));

    // A blank synced text does not hide the plain text; instrumental and empty entries are skipped.
    const QJsonArray plainOnly{FakeLrclib::entry(QStringLiteral("[00:01]inst"), QStringLiteral(""), std::nullopt, true),
        FakeLrclib::entry(QStringLiteral(" "), QStringLiteral(" ")), QJsonValue(7),
        FakeLrclib::entry(QStringLiteral("  "), QStringLiteral("  words  "))};
    // The plain text comes back as stored, blanks included.
    EXPECT_EQ(LyricsService::pickBest(plainOnly, std::nullopt, 15), QStringLiteral("  words  "));

    // Equal scores: the first wins; a closer duration wins over a synced penalty-free miss.
    const QJsonArray ties{FakeLrclib::entry(QStringLiteral("[00:01]first"), QStringLiteral("")),
        FakeLrclib::entry(QStringLiteral("[00:01]second"), QStringLiteral(""))};
    EXPECT_EQ(LyricsService::pickBest(ties, std::nullopt, 15), QStringLiteral("[00:01]first"));
    const QJsonArray closer{FakeLrclib::entry(QStringLiteral("[00:01]far"), QStringLiteral(""), 212),
        FakeLrclib::entry(std::nullopt, QStringLiteral("near"), 200)};
    // The first entry is 12 seconds off but synced; the second matches exactly and wins.
    EXPECT_EQ(LyricsService::pickBest(closer, 200, 15), QStringLiteral("near"));
    // An empty answer picks nothing.
    EXPECT_FALSE(LyricsService::pickBest(QJsonArray(), 200, 15));
}

} // namespace
