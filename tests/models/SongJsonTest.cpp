/*
 * Checks how Song is built from server JSON, from its own stored JSON and from a LocalSong, and
 * how LocalSong's written library list reads back. Server reading turns duration seconds into
 * milliseconds and resolves addresses against a base, letting only http and https through; stored
 * reading keeps values as written. The last test sets the direct reader for the written list
 * against the general JSON reader: it must accept only the exact written form and give the same
 * records.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "models/json/JsonRead.h"
#include "models/library/LocalSong.h"
#include "models/library/Song.h"

namespace {
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
// The server base that relative addresses are joined to; it has no trailing slash.
const QString base = QStringLiteral("http://192.168.1.5:3000");
} // namespace

TEST(SongFromServerJson, DurationIsSecondsRoundedHalfAwayFromZero)
{
    struct Case {
        const char* json;
        qint64 ms;
    };
    // Seconds are scaled by 1000 and rounded half away from zero: 0.0005 s is 0.5 ms and becomes
    // 1, -0.0005 becomes -1, 0.0004 becomes 0. Text, null, bool or a missing value read as 0 here
    // instead of throwing.
    const Case cases[] = {
        {R"({"duration": 0.25})", 250},
        {R"({"duration": 0.0004})", 0},
        {R"({"duration": 0.0005})", 1},
        {R"({"duration": -0.0005})", -1},
        {R"({"duration": 215})", 215000},
        {R"({"duration": "215"})", 0},
        {R"({"duration": null})", 0},
        {R"({})", 0},
        {R"({"duration": true})", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Song::fromJson(obj(c.json), base).duration, c.ms) << c.json;
}

TEST(SongFromServerJson, AddressesResolveAgainstTheServerAndOnlyHttpSurvives)
{
    struct Case {
        const char* value;
        QString baseUrl;
        QString expected;
    };
    // Relative paths, with or without a leading slash and after trimming, are joined to the base
    // with one slash; absolute http or https addresses pass unchanged whatever the scheme's case,
    // even with no base. Any other scheme, a path with no base and blank text all become empty.
    const Case cases[] = {
        {"songs/a.mp3", base, base + QStringLiteral("/songs/a.mp3")},
        {"/songs/a.mp3", base, base + QStringLiteral("/songs/a.mp3")},
        {"  /x.mp3  ", base, base + QStringLiteral("/x.mp3")},
        {"https://cdn.example.org/a.mp3", base, QStringLiteral("https://cdn.example.org/a.mp3")},
        {"HTTP://cdn.example.org/a.mp3", base, QStringLiteral("HTTP://cdn.example.org/a.mp3")},
        {"https://cdn.example.org/a.mp3", QString(), QStringLiteral("https://cdn.example.org/a.mp3")},
        // Not http(s): never handed to the player or the downloader.
        {"file:///etc/passwd", base, QStringLiteral("")},
        {"edl://%3%abc", base, QStringLiteral("")},
        {"ytdl://something", base, QStringLiteral("")},
        {"/etc/passwd", QString(), QStringLiteral("")},
        {"   ", base, QStringLiteral("")},
    };
    // The same value goes into all three address members so each is checked by the same rule; an
    // empty result leaves coverUrl unset rather than empty.
    for (const Case& c : cases) {
        QJsonObject o;
        o.insert(QStringLiteral("streamUrl"), QString::fromUtf8(c.value));
        o.insert(QStringLiteral("downloadUrl"), QString::fromUtf8(c.value));
        o.insert(QStringLiteral("coverUrl"), QString::fromUtf8(c.value));
        const Song s = Song::fromJson(o, c.baseUrl);
        EXPECT_EQ(s.streamUrl, c.expected) << c.value;
        EXPECT_EQ(s.downloadUrl, c.expected) << c.value;
        EXPECT_EQ(s.coverUrl.value_or(QString()), c.expected) << c.value;
        EXPECT_EQ(s.coverUrl.has_value(), !c.expected.isEmpty()) << c.value;
    }
}

TEST(SongFromServerJson, MissingFieldsTakeDefaultsAndWrongTypesFail)
{
    // Missing members take fixed default texts, a numeric id becomes text, the missing stream
    // address stays empty and isRemote is false.
    const Song s = Song::fromJson(obj(R"({"id": 42})"), base);
    EXPECT_EQ(s.id, QStringLiteral("42"));
    EXPECT_EQ(s.title, QStringLiteral("Bilinmeyen"));
    EXPECT_EQ(s.artist, QStringLiteral("Bilinmeyen Sanatçı"));
    EXPECT_EQ(s.album, QStringLiteral(""));
    EXPECT_EQ(s.streamUrl, QStringLiteral("")); // not an address built from the base
    EXPECT_FALSE(s.coverUrl.has_value());
    EXPECT_FALSE(s.isRemote());

    // Wrong kinds throw for server and stored reading alike, and stored reading also refuses a
    // duration given as text, which server reading turns into 0.
    EXPECT_THROW(Song::fromJson(obj(R"({"title": 7})"), base), JsonFormatError);
    EXPECT_THROW(Song::fromJson(obj(R"({"streamUrl": ["a"]})"), base), JsonFormatError);
    EXPECT_THROW(Song::fromStoredJson(obj(R"({"duration": "12"})")), JsonFormatError);
    EXPECT_THROW(LocalSong::fromJson(obj(R"({"path": 1})")), JsonFormatError);
}

TEST(SongFromServerJson, FromListSkipsNonObjectsInOrder)
{
    // Non-object entries are skipped and the rest keep their order.
    const QJsonArray list = QJsonDocument::fromJson(R"([{"id":"a"}, 3, {"id":"b"}])").array();
    const QList<Song> songs = Song::fromList(list, base);
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(songs[0].id, QStringLiteral("a"));
    EXPECT_EQ(songs[1].id, QStringLiteral("b"));
}

TEST(SongStoredJson, RoundTripKeepsMemberOrderAndNullCover)
{
    Song s;
    s.id = QStringLiteral("7");
    s.title = QStringLiteral("Şarkı \"one\"");
    s.artist = QStringLiteral("A");
    s.duration = 183456;
    s.streamUrl = "/music/a.flac";
    s.downloadUrl = "/music/a.flac";
    // Stored JSON writes members in a fixed order, a missing cover as null, the duration in
    // milliseconds, non-ASCII text as it is and quotes escaped.
    EXPECT_EQ(JsonText::toJson(s.toJson()),
        QByteArray(R"({"id":"7","title":"Şarkı \"one\"","artist":"A","album":"","duration":183456,)"
                   R"("coverUrl":null,"streamUrl":"/music/a.flac","downloadUrl":"/music/a.flac"})"));
    const Song back = Song::fromStoredJson(JsonText::toQt(s.toJson()).toObject());
    EXPECT_FALSE(back.coverUrl.has_value());
    EXPECT_EQ(back.duration, 183456);
    EXPECT_EQ(back.title, s.title);
    // A stored local path is kept as it is: only peer addresses are filtered.
    EXPECT_EQ(back.streamUrl, QStringLiteral("/music/a.flac"));
    // Stored durations are already milliseconds and a fraction is cut off: 1500.9 gives 1500.
    EXPECT_EQ(Song::fromStoredJson(obj(R"({"duration": 1500.9})")).duration, 1500);
}

TEST(SongFromLocal, BothAddressesAreThePath)
{
    const LocalSong local{QStringLiteral("local_1"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("Al"),
        QStringLiteral("/home/u/Music/t.mp3")};
    // A local song has no duration or cover, and its path serves as both stream and download
    // address.
    const Song s = Song::fromLocal(local);
    EXPECT_EQ(s.id, QStringLiteral("local_1"));
    EXPECT_EQ(s.streamUrl, local.path);
    EXPECT_EQ(s.downloadUrl, local.path);
    EXPECT_EQ(s.duration, 0);
    EXPECT_FALSE(s.coverUrl.has_value());
    EXPECT_EQ(JsonText::toJson(local.toJson()),
        QByteArray(R"({"id":"local_1","title":"T","artist":"A","album":"Al","path":"/home/u/Music/t.mp3"})"));
}

// The stored library list as it is written reads back without a JSON document, the same records
// the JSON reader makes; any other form is left to that reader.
TEST(LocalSongJson, TheWrittenListReadsBackDirectlyAndOtherFormsAreLeftToTheJsonReader)
{
    const QList<LocalSong> songs = {
        {QStringLiteral("local_1"), QStringLiteral("Track"), QStringLiteral("Cihaz"), QString(),
            QStringLiteral("/m/a.mp3")},
        {QStringLiteral("local_2"), QStringLiteral("Şarkı ü 日本"), QStringLiteral("Ärtist"), QStringLiteral("Al"),
            QStringLiteral("/m/ş/b.flac")},
        {QStringLiteral("local_3"), QStringLiteral("say \"hi\""), QStringLiteral("a\\b"), QStringLiteral("tab\t"),
            QStringLiteral("/m/c.ogg")},
    };
    // Builds the list text from writeJson as the library list is written: records joined by commas
    // inside brackets, with no spaces.
    const auto written = [](const QList<LocalSong>& list) {
        QByteArray text = "[";
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i)
                text.append(',');
            list[i].writeJson(text);
        }
        return text + ']';
    };
    // Only the first two songs, which need no escapes, read back directly; an empty list reads
    // back as empty, not as a failure.
    EXPECT_EQ(LocalSong::readWrittenList(written(songs.mid(0, 2))), songs.mid(0, 2));
    EXPECT_EQ(LocalSong::readWrittenList("[]"), QList<LocalSong>());

    struct Case {
        const char* name;
        QByteArray text;
    };
    // Every form other than the exact written one gives no result, even valid JSON with spaces,
    // reordered members or a trailing space, so the caller can fall back to the JSON reader. The
    // full list fails because the third song's quote, backslash and tab need escapes.
    const QList<Case> others = {
        {"escapes", written(songs)},
        {"spaces between members", R"([{"id": "x","title":"T","artist":"A","album":"","path":"/p"}])"},
        {"another order of members", R"([{"title":"T","id":"x","artist":"A","album":"","path":"/p"}])"},
        {"a member missing", R"([{"id":"x","title":"T","artist":"A","path":"/p"}])"},
        {"a number for an id", R"([{"id":7,"title":"T","artist":"A","album":"","path":"/p"}])"},
        {"UTF-8 that does not decode",
            QByteArray(R"([{"id":"x","title":")") + "\xC3\x28" + R"(","artist":"A","album":"","path":"/p"}])"},
        {"cut short", R"([{"id":"x","title":"T","artist":"A","album":"","path":"/p"})"},
        {"text after the list", R"([{"id":"x","title":"T","artist":"A","album":"","path":"/p"}] )"},
        {"not a list", "{}"},
        {"empty", ""},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LocalSong::readWrittenList(c.text).has_value());
    }
    // The escapes the written list falls back to read back through the JSON reader.
    QList<LocalSong> general;
    // The general reader gives back all three songs, escapes included, equal to the originals.
    for (const QJsonValue& v : QJsonDocument::fromJson(written(songs)).array())
        general.append(LocalSong::fromJson(v.toObject()));
    EXPECT_EQ(general, songs);
}
