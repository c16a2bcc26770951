/*
 * Unit tests for the separate steps of library sync, each called on small JSON documents. Song
 * keys come first, then reading a stored document and normalising it. Next comes folding local
 * likes and playlists into a base document, then merging two documents by stamp and pruning old
 * deletions. The last tests cover keys for downloaded versus scanned files and the set of keys a
 * device has not yet applied. The helpers at the top build one fixed three-song library and
 * playlists from local ids, and share one fixed clock value.
 */
#include <gtest/gtest.h>

#include "models/json/JsonText.h"
#include "services/sync/LibrarySyncService.h"

namespace {
using Sync = LibrarySyncService;
// Fixed millisecond clock passed to every step that stamps or prunes, so the expected stamps can
// be written out in full.
constexpr qint64 kNow = 1'800'000'000'000;
// One day in milliseconds, used to place deletions either side of the prune cutoff.
constexpr qint64 kDay = 86'400'000;

// Parses test JSON; bad text fails the current test but still returns a null value so the
// assertions after it can run.
nlohmann::ordered_json parse(const char* text)
{
    const auto value = JsonText::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(nlohmann::ordered_json());
}

// Serialises with member order kept, so expected strings must list keys in the order the code
// writes them.
QString text(const nlohmann::ordered_json& value)
{
    return JsonText::toJsonText(value);
}

// Songs a (key "a|x"), b ("b|x"), c ("c|x") exist here; a and b are liked.
LocalLibrary library()
{
    // Titles A, B and C with artist X give the keys a|x, b|x and c|x that the base documents below
    // refer to.
    LocalLibrary local;
    local.addSong(QStringLiteral("local_a"), QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("Al"));
    local.addSong(QStringLiteral("local_b"), QStringLiteral("B"), QStringLiteral("X"), QStringLiteral("Al"));
    local.addSong(QStringLiteral("local_c"), QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("Al"));
    local.likedKeys = {QStringLiteral("a|x"), QStringLiteral("b|x")};
    return local;
}

Playlist playlist(const QString& id, const QString& name, const QStringList& songs)
{
    Playlist p;
    p.id = id;
    p.name = name;
    p.songIds = songs;
    return p;
}
} // namespace

// Each case expects keys to be lower-cased, with spaces and punctuation dropped and letters and
// digits of any script kept. For example "Hello, World!" and "hello world" both key as
// "helloworld", and "K/9" becomes "k9".
TEST(LibrarySyncStepsTest, SongKeys)
{
    struct Case {
        QString title, artist, key;
    };
    const QList<Case> cases{
        {QStringLiteral("Mr. Blue (Live)"), QStringLiteral("The K/9 Band"), QStringLiteral("mrbluelive|thek9band")},
        {QStringLiteral("Hello, World!"), QStringLiteral("Foo"), QStringLiteral("helloworld|foo")},
        {QStringLiteral("hello world"), QStringLiteral("FOO"), QStringLiteral("helloworld|foo")},
        {QStringLiteral("!!!"), QStringLiteral(""), QStringLiteral("|")},
        {QStringLiteral("\U00020000 Song"), QStringLiteral("Ä-ß"), QStringLiteral("\U00020000song|äß")},
        {QStringLiteral("Tr\u0665ck \u0661"), QStringLiteral("\u0394\u0399"),
            QStringLiteral("tr\u0665ck\u0661|\u03b4\u03b9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sync::songKey(c.title, c.artist), c.key) << c.title.toStdString();
    // songKey still returns "|" for a title with no letters or digits, but songKeyOf gives no key.
    // That is why the song added below is not entered in idByKey.
    EXPECT_FALSE(Sync::songKeyOf(QStringLiteral("!!!"), QStringLiteral("")));
    LocalLibrary local;
    local.addSong(QStringLiteral("x"), QStringLiteral("..."), QStringLiteral(""), QStringLiteral(""));
    EXPECT_TRUE(local.idByKey.isEmpty());
}

TEST(LibrarySyncStepsTest, DecodeAndDocNormalise)
{
    // An absent value, text that is not JSON, a non-object, and an object whose favorites is a
    // number all decode to the same empty version-1 document.
    for (const std::optional<QString>& stored : {std::optional<QString>(),
             std::optional<QString>(QStringLiteral("junk")), std::optional<QString>(QStringLiteral("[1]")),
             std::optional<QString>(QStringLiteral(R"({"favorites":3})"))})
        EXPECT_EQ(text(Sync::decode(stored)), QStringLiteral(R"({"v":1,"favorites":{},"playlists":{}})"));
    // doc() forces v to 1, adds a missing favorites, keeps playlists as given and drops unknown
    // members such as "x".
    EXPECT_EQ(text(Sync::doc(parse(R"({"v":7,"playlists":{"p":1},"x":2})"))),
        QStringLiteral(R"({"v":1,"favorites":{},"playlists":{"p":1}})"));
    // A playlists member of the wrong type is a format error, not something to reset silently.
    EXPECT_THROW(Sync::doc(parse(R"({"playlists":[]})")), LibrarySyncFormatError);
    EXPECT_EQ(Sync::t(parse(R"({"t":12.9})")), 12);
    EXPECT_EQ(Sync::t(parse(R"({"t":"12"})")), 0);
    EXPECT_EQ(Sync::t(parse("5")), 0);
}

TEST(LibrarySyncStepsTest, LocalLikesAndUnlikesAreStamped)
{
    LocalLibrary local = library();
    // The base covers each favorite case against library(). a is on and liked, c is on but not
    // liked, z has no song here, b is off but liked, and bad is a non-object.
    const nlohmann::ordered_json base = parse(R"({"v":1,"favorites":{
        "a|x":{"t":5,"on":true,"title":"A","artist":"X","album":"Al","extra":1},
        "c|x":{"t":6,"on":true,"title":"C","artist":"X","album":"Al"},
        "z|y":{"t":7,"on":true,"title":"Z","artist":"Y","album":""},
        "b|x":{"t":8,"on":false,"title":"B","artist":"X","album":"Al"},
        "bad":3},"playlists":{}})");
    // withLocalChanges returns a new document; the last assertion checks that the base is left as
    // it was.
    const nlohmann::ordered_json doc = Sync::withLocalChanges(base, local, kNow);
    const nlohmann::ordered_json favorites = JsonText::member(doc, "favorites");
    // Already on: kept with its stamp. Liked again: stamped now. Unliked here: off, texts kept.
    EXPECT_EQ(text(JsonText::member(favorites, "a|x")),
        R"({"t":5,"on":true,"title":"A","artist":"X","album":"Al","extra":1})");
    EXPECT_EQ(text(JsonText::member(favorites, "b|x")),
        QStringLiteral(R"({"t":%1,"on":true,"title":"B","artist":"X","album":"Al"})").arg(kNow));
    EXPECT_EQ(text(JsonText::member(favorites, "c|x")),
        QStringLiteral(R"({"t":%1,"on":false,"title":"C","artist":"X","album":"Al"})").arg(kNow));
    // A song this device does not have is left alone; a broken entry too.
    EXPECT_EQ(Sync::t(JsonText::member(favorites, "z|y")), 7);
    // A non-object entry passes through untouched rather than failing the run.
    EXPECT_EQ(text(JsonText::member(favorites, "bad")), "3");
    // The base itself is not changed.
    EXPECT_EQ(Sync::t(JsonText::member(JsonText::member(base, "favorites"), "c|x")), 6);
}

TEST(LibrarySyncStepsTest, LocalPlaylistsAreStampedWhenTheyDiffer)
{
    LocalLibrary local = library();
    // One playlist for each case. "same" matches local after ignoring far|away, "renamed" and
    // "reordered" differ, "gone" has no local copy, and "back" is a tombstone with a live local
    // playlist.
    const nlohmann::ordered_json base = parse(R"({"favorites":{},"playlists":{
        "same":{"t":1,"name":"Same","createdAt":null,"songs":[{"k":"a|x"},{"k":"far|away"},{"k":"b|x"}]},
        "renamed":{"t":2,"name":"Old","songs":[{"k":"a|x"}]},
        "reordered":{"t":3,"name":"R","songs":[{"k":"a|x"},{"k":"b|x"}],"mine":true},
        "gone":{"t":4,"name":"Gone","songs":[]},
        "back":{"t":5,"deleted":true,"name":"Back"}}})");
    // "back" lists an id missing from the library and "fresh" lists local_c twice, which tests the
    // key and duplicate rules.
    local.playlists = {playlist("same", "Same", {"local_a", "local_b"}), playlist("renamed", "New", {"local_a"}),
        playlist("reordered", "R", {"local_b", "local_a"}), playlist("back", "Back", {"local_c", "unknown_id"}),
        playlist("fresh", "Fresh", {"local_c", "local_c"})};
    const nlohmann::ordered_json playlists = JsonText::member(Sync::withLocalChanges(base, local, kNow), "playlists");
    // Unchanged apart from songs only other devices have.
    EXPECT_EQ(Sync::t(JsonText::member(playlists, "same")), 1);
    EXPECT_EQ(Sync::t(JsonText::member(playlists, "renamed")), kNow);
    EXPECT_EQ(JsonText::text(JsonText::member(JsonText::member(playlists, "renamed"), "name")), "New");
    const nlohmann::ordered_json reordered = JsonText::member(playlists, "reordered");
    EXPECT_EQ(Sync::t(reordered), kNow);
    // Members of a changed playlist that the code does not write, such as "mine", are carried
    // over.
    EXPECT_TRUE(JsonText::member(reordered, "mine") == true);
    EXPECT_EQ(JsonText::text(JsonText::member(JsonText::member(reordered, "songs").at(0), "k")), "b|x");
    // Rewritten song entries carry the title, artist and album from this library after the key.
    EXPECT_EQ(text(JsonText::member(reordered, "songs").at(0)), R"({"k":"b|x","title":"B","artist":"X","album":"Al"})");
    // A playlist missing locally becomes a tombstone stamped now that keeps only its name; its
    // songs are dropped.
    EXPECT_EQ(text(JsonText::member(playlists, "gone")),
        QStringLiteral(R"({"t":%1,"deleted":true,"name":"Gone"})").arg(kNow));
    // A local playlist beats its own old tombstone; songs without a key are left out, each key once.
    EXPECT_EQ(text(JsonText::member(playlists, "back")),
        QStringLiteral(
            R"({"t":%1,"name":"Back","createdAt":null,"songs":[{"k":"c|x","title":"C","artist":"X","album":"Al"}]})")
            .arg(kNow));
    // local_c listed twice yields a single entry.
    EXPECT_EQ(JsonText::member(JsonText::member(playlists, "fresh"), "songs").size(), 1u);

    // An edit keeps the songs only other devices have, after the local ones.
    local.playlists[0].songIds = {"local_b"};
    const nlohmann::ordered_json same =
        JsonText::member(JsonText::member(Sync::withLocalChanges(base, local, kNow), "playlists"), "same");
    // The local list is now just b, so a was removed, and far|away, which this device never had,
    // is appended after it.
    EXPECT_EQ(text(JsonText::member(same, "songs")),
        R"([{"k":"b|x","title":"B","artist":"X","album":"Al"},{"k":"far|away"}])");

    // A name of the wrong kind fails the run.
    EXPECT_THROW(
        Sync::withLocalChanges(parse(R"({"playlists":{"same":{"name":5}}})"), local, kNow), LibrarySyncFormatError);
    // songs given as an object rather than an array also fails with LibrarySyncFormatError.
    EXPECT_THROW(Sync::withLocalChanges(parse(R"({"playlists":{"same":{"name":"S","songs":{}}}})"), local, kNow),
        LibrarySyncFormatError);
}

TEST(LibrarySyncStepsTest, MergeTakesTheNewerStampAndTheSecondSideOnTies)
{
    // k1 is newer in a, k2 newer in b, k3 ties at 7, and p ties at 9, so the expected result shows
    // b winning ties.
    const nlohmann::ordered_json a =
        parse(R"({"favorites":{"k1":{"t":10,"on":true},"k2":{"t":5,"on":true},"k3":{"t":7,"on":true},"only-a":{"t":1}},
        "playlists":{"p":{"t":9,"name":"A"}}})");
    const nlohmann::ordered_json b =
        parse(R"({"favorites":{"new":{"t":1},"k3":{"t":7,"on":false},"k2":{"t":6,"on":false},"k1":{"t":9,"on":false}},
        "playlists":{"p":{"t":9,"name":"B"},"q":5}})");
    // Key order in the result follows a, and keys only b has (new, q) are appended in b's order.
    // The non-object q still passes through.
    const nlohmann::ordered_json merged = Sync::merge(a, b);
    EXPECT_EQ(text(merged),
        QStringLiteral(
            R"({"v":1,"favorites":{"k1":{"t":10,"on":true},"k2":{"t":6,"on":false},"k3":{"t":7,"on":false},"only-a":{"t":1},"new":{"t":1}},"playlists":{"p":{"t":9,"name":"B"},"q":5}})"));
}

TEST(LibrarySyncStepsTest, PruneDropsOnlyOldDeletions)
{
    // Ninety-one and eighty-nine days before now place the cutoff somewhere between them.
    const qint64 old = kNow - 91 * kDay, recent = kNow - 89 * kDay;
    const nlohmann::ordered_json doc =
        parse(QStringLiteral(R"({"favorites":{"off-old":{"t":%1,"on":false},"off-new":{"t":%2,"on":false},
        "on-old":{"t":1,"on":true},"odd":1},"playlists":{"dead-old":{"t":%1,"deleted":true},"dead-new":{"t":%2,"deleted":true},
        "live-old":{"t":1,"name":"x"}}})")
                  .arg(old)
                  .arg(recent)
                  .toUtf8()
                  .constData());
    // Only entries that are both marked off or deleted and older than the cutoff go. A live entry
    // stamped 1 and the non-object "odd" stay.
    const nlohmann::ordered_json pruned = Sync::prune(doc, kNow);
    const nlohmann::ordered_json favorites = JsonText::member(pruned, "favorites"),
                                 playlists = JsonText::member(pruned, "playlists");
    EXPECT_FALSE(favorites.contains("off-old"));
    EXPECT_TRUE(favorites.contains("off-new") && favorites.contains("on-old") && favorites.contains("odd"));
    EXPECT_FALSE(playlists.contains("dead-old"));
    EXPECT_TRUE(playlists.contains("dead-new") && playlists.contains("live-old"));
}

TEST(LibrarySyncStepsTest, AFileIsKeyedAlikeWhetherTheDownloaderOrAScanRecordedIt)
{
    struct Case {
        QString title, artist, key;
    };
    // Downloaded files carry an artist split from the name; scanned files keep the whole name with
    // the artist "Cihaz". localSongKeyOf must map both to one key.
    const QList<Case> cases{
        // The downloader splits "Artist - Title"; a scan keeps the name whole under "Cihaz".
        {QStringLiteral("List One"), QStringLiteral("List Band"), QStringLiteral("listone|listband")},
        {QStringLiteral("List Band - List One"), QStringLiteral("Cihaz"), QStringLiteral("listone|listband")},
        {QStringLiteral("A - B - C"), QStringLiteral("Song Downloader"), QStringLiteral("bc|a")},
        // A name without an artist: the downloader's default artist keys as the scan's.
        {QStringLiteral("Lone Song"), QStringLiteral("Song Downloader"), QStringLiteral("lonesong|cihaz")},
        {QStringLiteral("Lone Song"), QStringLiteral("Cihaz"), QStringLiteral("lonesong|cihaz")},
        {QStringLiteral(" - Lead"), QStringLiteral("Cihaz"), QStringLiteral("lead|cihaz")},
        // A song with an artist of its own keeps its key.
        {QStringLiteral("Live - Remix"), QStringLiteral("Band"), QStringLiteral("liveremix|band")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sync::localSongKeyOf(c.title, c.artist), c.key) << c.title.toStdString();
    // The document carries the song's own texts.
    LocalLibrary local;
    // addLocalSong keys the song by the split form but stores the unsplit title in infoByKey.
    local.addLocalSong(QStringLiteral("x"), QStringLiteral("List Band - List One"), QStringLiteral("Cihaz"), "");
    EXPECT_EQ(local.infoByKey.value(QStringLiteral("listone|listband")).title, QStringLiteral("List Band - List One"));
    // A server song is keyed by its texts alone.
    local.addSong(QStringLiteral("s"), QStringLiteral("Band - Song"), QStringLiteral("Cihaz"), "");
    EXPECT_EQ(local.keyById.value(QStringLiteral("s")), QStringLiteral("bandsong|cihaz"));
}

TEST(LibrarySyncStepsTest, WhatThisDeviceNeverShowedIsNoRemoval)
{
    // Songs c and d came here after the base was last applied: their like and places were never
    // shown, so their absence from the liked list and the playlists is no removal.
    LocalLibrary local = library();
    // local_d exists here but is absent from the base favorites, which gives the "edited" playlist
    // a song never shown here.
    local.addSong(QStringLiteral("local_d"), QStringLiteral("D"), QStringLiteral("X"), QStringLiteral("Al"));
    // far|away is listed as unapplied even though no song here has that key.
    const QSet<QString> unapplied{QStringLiteral("c|x"), QStringLiteral("d|x"), QStringLiteral("far|away")};
    const nlohmann::ordered_json base = parse(R"({"favorites":{
        "c|x":{"t":6,"on":true,"title":"C","artist":"X","album":"Al"}},"playlists":{
        "shown":{"t":1,"name":"Shown","songs":[{"k":"a|x"},{"k":"c|x"},{"k":"far|away"},{"k":"b|x"}]},
        "whole":{"t":2,"name":"Whole","songs":[{"k":"a|x"},{"k":"c|x"}]},
        "edited":{"t":3,"name":"Edited","songs":[{"k":"a|x"},{"k":"c|x"},{"k":"b|x"},{"k":"d|x"}]}}})");
    local.playlists = {playlist("shown", "Shown", {"local_a", "local_b"}),
        playlist("whole", "Whole", {"local_a", "local_c"}), playlist("edited", "Edited", {"local_d", "local_a"})};
    // Passing the unapplied keys stops c being unliked: base has it on, and this device simply
    // never showed that like.
    const nlohmann::ordered_json doc = Sync::withLocalChanges(base, local, kNow, unapplied);
    EXPECT_EQ(text(JsonText::member(JsonText::member(doc, "favorites"), "c|x")),
        R"({"t":6,"on":true,"title":"C","artist":"X","album":"Al"})");
    const nlohmann::ordered_json playlists = JsonText::member(doc, "playlists");
    // As last shown, or already showing everything it has here: unchanged.
    EXPECT_EQ(Sync::t(JsonText::member(playlists, "shown")), 1);
    // Local a, c already holds every song it has here, so no stamp.
    EXPECT_EQ(Sync::t(JsonText::member(playlists, "whole")), 2);
    // An edit here (b removed, d listed first) keeps the songs never shown here, after the local ones.
    const nlohmann::ordered_json edited = JsonText::member(playlists, "edited");
    EXPECT_EQ(Sync::t(edited), kNow);
    QStringList keys;
    for (const nlohmann::ordered_json& s : Sync::songEntriesOf(edited))
        keys.append(JsonText::text(JsonText::member(s, "k")));
    // d and a come in local order, b is gone, and c, never shown here, follows them.
    EXPECT_EQ(keys, (QStringList{"d|x", "a|x", "c|x"}));

    // Applying a document leaves unapplied the liked and listed songs this device lacks.
    const nlohmann::ordered_json sent = parse(R"({"favorites":{"z|y":{"t":1,"on":true},"a|x":{"t":1,"on":true},
        "off|y":{"t":1,"on":false}},"playlists":{"p":{"t":1,"name":"P","songs":[{"k":"a|x"},{"k":"far|away"},
        {"k":"z|y"}]},"dead":{"t":1,"deleted":true,"songs":[{"k":"gone|y"}]}}})");
    // Only keys of live likes and live playlists count, in document order, each once. off|y is off
    // and dead is deleted, so neither is listed, and z|y appears once though it is also in
    // playlist p.
    EXPECT_EQ(Sync::unappliedKeys(sent, library()), (QStringList{"z|y", "far|away"}));
}
