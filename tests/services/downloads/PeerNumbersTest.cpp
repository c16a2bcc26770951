/*
 * Feeds oversized numbers, as a peer might send them, through the JSON readers that build tracks,
 * search results and videos. It checks that each input still yields exactly one item.
 * `tracksOfEntity` (a single track and an album's trackList) and `MusicSearch::apiResults` keep a
 * positive duration. `YouTubeClient::videoFromRenderer` instead drops a lengthSeconds it cannot
 * hold.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "services/downloads/SongDownloader.h"
#include "services/net/YouTubeClient.h"
#include "services/search/MusicSearch.h"

// Numbers far outside what a duration can be, as a peer may send them: read without overflow, as
// the largest duration there is or as none, never as a negative one.
TEST(PeerNumbers, DurationsOutOfRangeNeverOverflow)
{
    const QString id = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    // 1e300 is far past qint64, and 9.3e18 sits just above its maximum of about 9.22e18.
    // Converting either straight to an integer would be undefined behaviour.
    for (const double huge : {1e300, 9.3e18}) {
        SCOPED_TRACE(huge);
        const QList<DownloadTrack> track = SongDownloader::tracksOfEntity(
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Song")}, {QStringLiteral("duration"), huge}},
            QStringLiteral("track"), id);
        ASSERT_EQ(track.size(), 1);
        // `value_or(0) > 0` accepts any positive clamp and rejects both a missing and a negative
        // duration.
        EXPECT_GT(track[0].durationMs.value_or(0), 0);

        const QList<DownloadTrack> album = SongDownloader::tracksOfEntity(
            QJsonObject{{QStringLiteral("trackList"),
                QJsonArray{
                    QJsonObject{{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("duration"), huge}}}}},
            QStringLiteral("album"), id);
        ASSERT_EQ(album.size(), 1);
        EXPECT_GT(album[0].durationMs.value_or(0), 0);

        const QList<SearchResult> found = MusicSearch::apiResults(QJsonObject{{QStringLiteral("tracks"),
            QJsonObject{{QStringLiteral("items"),
                QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("duration_ms"), huge}}}}}}});
        ASSERT_EQ(found.size(), 1);
        EXPECT_GT(found[0].durationMs.value_or(0), 0);
    }
    // The int64 maximum as a string, and 1e300 as a number: either one multiplied by 1000 for
    // milliseconds would overflow.
    for (const QJsonValue& seconds : {QJsonValue(QStringLiteral("9223372036854775807")), QJsonValue(1e300)}) {
        const std::optional<YouTubeVideo> video = YouTubeClient::videoFromRenderer(QJsonObject{
            {QStringLiteral("videoId"), QStringLiteral("vid00000000")}, {QStringLiteral("lengthSeconds"), seconds}});
        ASSERT_TRUE(video);
        // The streamed message is only evaluated when the assertion fails, so the dereference only
        // happens when a duration is present.
        EXPECT_FALSE(video->durationMs) << *video->durationMs;
    }
}
