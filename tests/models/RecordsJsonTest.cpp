/*
 * Checks the JSON reading and writing of the account and library records, the download link
 * classifier and the id clock. Each toJson result is compared as exact text through
 * JsonText::toJson, so member order and written nulls are part of what is checked. Reading
 * tolerates values of the wrong kind in some fields and throws JsonFormatError for others, and
 * each test pins which.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "models/account/AppUser.h"
#include "models/account/DownloadKind.h"
#include "models/account/DownloadQuota.h"
#include "models/library/IdClock.h"
#include "models/json/JsonRead.h"
#include "models/library/Playlist.h"
#include "models/library/Profile.h"

namespace {
// An invalid document gives an empty object, since QJsonDocument::fromJson returns a null document
// on error and its object() is empty.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(PlaylistJson, WritesFixedOrderAndReadsLeniently)
{
    Playlist p{QStringLiteral("pl_1"), QStringLiteral("Mix"), {QStringLiteral("a"), QStringLiteral("b")}, std::nullopt,
        std::nullopt};
    // With no createdAt the member is still written, as an empty string, while an absent coverPath
    // leaves its member out.
    EXPECT_EQ(
        JsonText::toJson(p.toJson()), QByteArray(R"({"id":"pl_1","name":"Mix","songIds":["a","b"],"createdAt":""})"));

    // Twenty milliseconds appear as .020: the time is written with three fraction digits and no
    // zone.
    p.createdAt = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 1, 20));
    p.coverPath = "/c.png";
    EXPECT_EQ(JsonText::toJson(p.toJson()),
        QByteArray(
            R"({"id":"pl_1","name":"Mix","songIds":["a","b"],"createdAt":"2024-03-09T07:05:01.020","coverPath":"/c.png"})"));
    const Playlist back = Playlist::fromJson(JsonText::toQt(p.toJson()).toObject());
    EXPECT_EQ(back.createdAt, p.createdAt);
    EXPECT_EQ(back.coverPath, p.coverPath);

    // Non-string song ids are dropped rather than failing, an unreadable createdAt becomes empty,
    // and a space-separated time with six fraction digits is cut to milliseconds (123456 gives
    // 123).
    const Playlist mixed = Playlist::fromJson(obj(R"({"id":"x","songIds":["s1", 3, null, "s2"],"createdAt":"soon"})"));
    EXPECT_EQ(mixed.songIds, QStringList({QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_FALSE(mixed.createdAt.has_value());
    EXPECT_EQ(Playlist::fromJson(obj(R"({"createdAt":"2024-01-02 03:04:05.123456"})")).createdAt,
        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 123)));
    // A present member of the wrong kind, a number id or a string in place of the id list, throws
    // instead.
    EXPECT_THROW(Playlist::fromJson(obj(R"({"id": 5})")), JsonFormatError);
    EXPECT_THROW(Playlist::fromJson(obj(R"({"songIds": "a,b"})")), JsonFormatError);

    const Playlist renamed = p.copyWith({.name = QString(QStringLiteral("New"))});
    EXPECT_EQ(renamed.name, QStringLiteral("New"));
    EXPECT_EQ(renamed.id, p.id);
    EXPECT_EQ(renamed.coverPath, p.coverPath);
    // clearCover wins over a new coverPath given in the same call.
    EXPECT_FALSE(
        p.copyWith({.coverPath = QString(QStringLiteral("/d.png")), .clearCover = true}).coverPath.has_value());
}

TEST(ProfileJson, RoundTrip)
{
    const Profile p = Profile::fromJson(obj(R"({"id":"profile_1","name":"Ev","createdAt":"2025-05-01T10:00:00.000"})"));
    EXPECT_EQ(JsonText::toJson(p.toJson()),
        QByteArray(R"({"id":"profile_1","name":"Ev","createdAt":"2025-05-01T10:00:00.000"})"));
    EXPECT_THROW(Profile::fromJson(obj(R"({"name": false})")), JsonFormatError);
}

TEST(AppUserJson, StrictReadingAndHandle)
{
    // A numeric id reads as its text, a null email as empty text, a string premium as false, and
    // privacy keeps only its boolean members, so bio is dropped.
    const AppUser u = AppUser::fromJson(obj(
        R"({"id": 12, "name": "Ada", "email": null, "privacy": {"showStats": true, "bio": "x"}, "premium": "true"})"));
    EXPECT_EQ(u.id, QStringLiteral("12"));
    EXPECT_EQ(u.email, QStringLiteral(""));
    EXPECT_EQ(u.privacy.size(), 1);
    EXPECT_TRUE(u.privacy.value(QStringLiteral("showStats")));
    EXPECT_FALSE(u.premium);
    // With no username the handle falls back to the name.
    EXPECT_EQ(u.handle(), QStringLiteral("Ada"));
    EXPECT_FALSE(u.isStaff());
    // Every field is written, unset ones as null, in a fixed order.
    EXPECT_EQ(JsonText::toJson(u.toJson()),
        QByteArray(R"({"id":"12","name":"Ada","email":"","username":null,"gender":null,"birthdate":null,)"
                   R"("country":null,"privacy":{"showStats":true},"role":null,"premium":false})"));

    // A username makes the handle an @ before it, and the owner role counts as staff.
    const AppUser staff = AppUser::fromJson(obj(R"({"username": "ada", "role": "owner", "premium": true})"));
    EXPECT_EQ(staff.handle(), QStringLiteral("@ada"));
    EXPECT_TRUE(staff.isStaff());
    EXPECT_TRUE(staff.premium);
    // An empty username with no name gives an empty handle, not a bare @.
    EXPECT_EQ(AppUser::fromJson(obj(R"({"username": ""})")).handle(), QStringLiteral(""));
    EXPECT_THROW(AppUser::fromJson(obj(R"({"role": 1})")), JsonFormatError);
}

TEST(DownloadQuotaJson, Defaults)
{
    // An empty object gives the defaults, including five free daily downloads.
    const DownloadQuota empty = DownloadQuota::fromJson({});
    EXPECT_FALSE(empty.premium);
    EXPECT_EQ(empty.used, 0);
    EXPECT_FALSE(empty.limit.has_value());
    EXPECT_FALSE(empty.remaining.has_value());
    EXPECT_EQ(empty.adsLeft, 0);
    EXPECT_EQ(empty.adBonus, 0);
    EXPECT_EQ(empty.freeDaily, 5);
    EXPECT_FALSE(empty.unlimited);

    // Premium turns unlimited on unless the object sets unlimited itself.
    EXPECT_TRUE(DownloadQuota::fromJson(obj(R"({"premium": true})")).unlimited);
    EXPECT_FALSE(DownloadQuota::fromJson(obj(R"({"premium": true, "unlimited": false})")).unlimited);
    // A fractional used count is truncated (2.9 gives 2) and a remaining count given as text is
    // ignored.
    const DownloadQuota q =
        DownloadQuota::fromJson(obj(R"({"used": 2.9, "limit": 10, "remaining": "8", "freeDaily": 3})"));
    EXPECT_EQ(q.used, 2);
    EXPECT_EQ(q.limit, 10);
    EXPECT_FALSE(q.remaining.has_value());
    EXPECT_EQ(q.freeDaily, 3);
}

TEST(ClassifyDownloadUrl, Table)
{
    struct Case {
        const char* link;
        DownloadKind kind;
    };
    // Album, show and playlist paths count as collections, even in upper case behind a locale
    // segment, and so do channel pages, @ pages and list links without a video; a watch link
    // naming both a video and a list stays a track. Anything unknown, padded, malformed or empty
    // falls back to track.
    const Case cases[] = {
        {"https://open.spotify.com/album/abc", DownloadKind::collection},
        {"https://open.spotify.com/show/abc", DownloadKind::collection},
        {"https://open.spotify.com/intl-tr/PLAYLIST/abc", DownloadKind::collection},
        {"https://open.spotify.com/track/abc", DownloadKind::track},
        {"https://www.youtube.com/watch?v=x&list=PL1", DownloadKind::track},
        {"https://www.youtube.com/playlist?list=PL1", DownloadKind::collection},
        {"https://music.youtube.com/watch?list=PL1", DownloadKind::collection},
        {"https://www.youtube.com/@someone", DownloadKind::collection},
        {"https://www.youtube.com/channel/UC1", DownloadKind::collection},
        {"https://youtu.be/abc?list=PL1", DownloadKind::collection},
        {"https://youtu.be/abc", DownloadKind::track},
        {"  https://example.com/album/x  ", DownloadKind::track},
        {"not a link at all", DownloadKind::track},
        {"", DownloadKind::track},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyDownloadUrl(QString::fromUtf8(c.link)), c.kind) << c.link;
    // The name is the bare enum value, while the text carries the type name before it.
    EXPECT_EQ(downloadKindName(DownloadKind::collection), QStringLiteral("collection"));
    EXPECT_EQ(downloadKindText(DownloadKind::track), QStringLiteral("DownloadKind.track"));
}

TEST(IdClock, NeverRepeatsWithinATick)
{
    qint64 lastMicros = 0;
    qint64 lastMillis = 0;
    // Back-to-back calls can share a clock tick; strictly rising values across 5000 of them show
    // each call still moves past the last one.
    for (int i = 0; i < 5000; ++i) {
        const qint64 us = IdClock::nextMicros();
        const qint64 ms = IdClock::nextMillis();
        ASSERT_GT(us, lastMicros);
        ASSERT_GT(ms, lastMillis);
        lastMicros = us;
        lastMillis = ms;
    }
}
