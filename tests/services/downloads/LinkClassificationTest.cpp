/*
 * Tests the static helpers that turn pasted links and YouTube videos into downloads.
 * `classifyLink` sorts a link into a kind and marks collections, and `parseVideoId` and
 * `parsePlaylistId` pull ids out of YouTube links. `trackFromVideo` splits a video title into
 * artist and song, and `pickMatch` chooses a search result by duration. Each case is labelled with
 * its input so that a failure names the link or title at fault.
 */
#include <gtest/gtest.h>

#include "services/downloads/DownloadTrack.h"
#include "services/downloads/SongDownloader.h"
#include "services/net/YouTubeClient.h"

namespace {

// One input link with the `isCollection` flag and the `kind` text it should produce.
struct LinkCase {
    const char* link;
    bool collection;
    const char* kind;
};

} // namespace

TEST(LinkClassification, KindsOfLinks)
{
    // Surrounding spaces, an intl-xx path segment and a query string still yield a track. An
    // artist link and an uppercase host give unknown, while a channel path on a YouTube host still
    // counts as a video, and a list= parameter turns a watch link into a playlist.
    const LinkCase cases[] = {
        {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC", false, "track"},
        {"  https://open.spotify.com/intl-de/track/4uLU6hMCjMI75M1A2tKUQC?si=x  ", false, "track"},
        {"https://open.spotify.com/album/4uLU6hMCjMI75M1A2tKUQC", true, "album"},
        {"https://open.spotify.com/playlist/4uLU6hMCjMI75M1A2tKUQC", true, "playlist"},
        // 21 characters: no Spotify link, and without a YouTube domain unknown.
        {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQ", false, "unknown"},
        // The host is matched as text, dots literally.
        {"https://openXspotify.com/track/4uLU6hMCjMI75M1A2tKUQC", false, "unknown"},
        {"https://open.spotify.com/artist/4uLU6hMCjMI75M1A2tKUQC", false, "unknown"},
        {"https://youtu.be/dQw4w9WgXcQ", false, "video"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", false, "video"},
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ", false, "video"},
        {"https://m.youtube.com/watch?v=dQw4w9WgXcQ&list=PLabcdefghij", true, "playlist"},
        {"https://www.youtube.com/playlist?list=PLabcdefghij", true, "playlist"},
        {"https://www.youtube.com/channel/UCxyz", false, "video"},
        {"https://YOUTUBE.COM/watch?v=dQw4w9WgXcQ", false, "unknown"},
        {"https://example.com/watch?v=dQw4w9WgXcQ", false, "unknown"},
        {"", false, "unknown"},
    };
    for (const LinkCase& c : cases) {
        const DownloadLinkInfo info = SongDownloader::classifyLink(QString::fromUtf8(c.link));
        EXPECT_EQ(info.isCollection, c.collection) << c.link;
        EXPECT_EQ(info.kind, QString::fromUtf8(c.kind)) << c.link;
    }
}

TEST(LinkClassification, VideoAndPlaylistIdsOfLinks)
{
    // Video ids are 11 characters of letters, digits, '-' and '_'. They may come from v= anywhere
    // in the query, or after youtu.be/, shorts/ or embed/, or they may be the bare string itself;
    // an empty expectation means no id.
    const std::pair<const char*, const char*> videos[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=1", "dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?si=abc", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/shorts/a-b_c123456", "a-b_c123456"},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        // Twelve id characters are no id.
        {"https://youtu.be/dQw4w9WgXcQQ", ""},
        {"https://www.youtube.com/playlist?list=PLabcdefghij", ""},
    };
    for (const auto& [link, id] : videos) {
        const std::optional<QString> parsed = YouTubeClient::parseVideoId(QString::fromUtf8(link));
        // `value_or(QString())` maps a missing id to the empty string, so the "" rows assert
        // nullopt.
        EXPECT_EQ(parsed.value_or(QString()), QString::fromUtf8(id)) << link;
    }
    EXPECT_EQ(YouTubeClient::parsePlaylistId(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL_a-b1"))
                  .value_or(QStringLiteral("")),
        QStringLiteral("PL_a-b1"));
    EXPECT_FALSE(YouTubeClient::parsePlaylistId(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")));
    // A list= parameter on a non-YouTube host yields no playlist id.
    EXPECT_FALSE(YouTubeClient::parsePlaylistId(QStringLiteral("https://example.com/?list=PLabc")));
}

TEST(LinkClassification, TracksOfVideosSplitArtistAndTitle)
{
    struct Case {
        const char* title;
        const char* channel;
        const char* artist;
        const char* song;
    };
    // The title splits at its first " - " only when the left part is non-empty; " - Song" falls
    // back to the channel and keeps the trimmed rest. A channel ending in " - Topic" or "-Topic"
    // loses that suffix, and lowercase "topic" is kept.
    const Case cases[] = {
        {"Artist - Song - Live", "Chan", "Artist", "Song - Live"},
        {" - Song", "Chan", "Chan", "- Song"},
        {"Song", "Artist - Topic", "Artist", "Song"},
        {"Song", "Artist-Topic", "Artist", "Song"},
        {"Song", "Artist - topic", "Artist - topic", "Song"},
        {"  Padded  ", "", "", "Padded"},
    };
    for (const Case& c : cases) {
        // Positional fields: id, title, channel, duration in ms, then three thumbnail URLs.
        YouTubeVideo video{QStringLiteral("dQw4w9WgXcQ"), QString::fromUtf8(c.title), QString::fromUtf8(c.channel),
            1500, QStringLiteral("max"), QStringLiteral("high"), QStringLiteral("mid")};
        const DownloadTrack track = SongDownloader::trackFromVideo(video);
        EXPECT_EQ(track.artist, QString::fromUtf8(c.artist)) << c.title;
        EXPECT_EQ(track.title, QString::fromUtf8(c.song)) << c.title;
        // Only the first two thumbnails become covers; "mid" is dropped.
        EXPECT_EQ(track.coverUrls, QStringList({QStringLiteral("max"), QStringLiteral("high")}));
        EXPECT_EQ(track.videoId.value_or(QStringLiteral("")), QStringLiteral("dQw4w9WgXcQ"));
        EXPECT_EQ(track.durationMs.value_or(0), 1500);
    }
    // The label is "artist - title", or the bare title when the artist is empty.
    EXPECT_EQ((DownloadTrack{QStringLiteral("T"), QStringLiteral("A")}).label(), QStringLiteral("A - T"));
    EXPECT_EQ((DownloadTrack{QStringLiteral("T"), QStringLiteral("")}).label(), QStringLiteral("T"));
}

TEST(LinkClassification, SearchMatchPrefersAKnownDurationWithinFifteenSeconds)
{
    const auto video = [](const char* id, std::optional<qint64> ms) {
        return YouTubeVideo{QString::fromUtf8(id), QStringLiteral("t"), QStringLiteral("a"), ms, {}, {}, {}};
    };
    // Durations are 184 s, unknown, 214 s and 200 s.
    const QList<YouTubeVideo> results = {video("aaaaaaaaaaa", 184000), video("bbbbbbbbbbb", std::nullopt),
        video("ccccccccccc", 214000), video("ddddddddddd", 200000)};
    // Against 200 s, a is 16 s off and b has no duration. c is 14 s off, within 15 s, so it wins
    // before the exact d: list order beats closeness.
    EXPECT_EQ(SongDownloader::pickMatch(results, 200000)->id, QStringLiteral("ccccccccccc"));
    // With no target, or one that nothing lies within 15 s of (0 and 999999), the first result is
    // taken.
    EXPECT_EQ(SongDownloader::pickMatch(results, std::nullopt)->id, QStringLiteral("aaaaaaaaaaa"));
    EXPECT_EQ(SongDownloader::pickMatch(results, 0)->id, QStringLiteral("aaaaaaaaaaa"));
    EXPECT_EQ(SongDownloader::pickMatch(results, 999999)->id, QStringLiteral("aaaaaaaaaaa"));
    // An empty result list gives nullopt.
    EXPECT_FALSE(SongDownloader::pickMatch({}, 200000));
}
