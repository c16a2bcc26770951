/*
 * Tests LibrarySyncService::apply, which merges a parsed library document into the local favorites
 * and playlists. Songs are matched through keys such as a|x built from the local records, so the
 * fixture saves two files of one song, two other songs and one song that gets no key. Each test
 * builds a document, applies it against readLocal and checks the stored lists. The tests expect
 * apply to emit no LibraryChanges signal and to throw on a malformed document before writing
 * anything.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "models/json/JsonText.h"
#include "services/accounts/AccountService.h"
#include "services/store/PreferencesStore.h"
#include "services/sync/LibrarySyncService.h"
#include "support/SongRecords.h"
#include "support/TempHome.h"

using namespace tavix::test;

namespace {
// Parses the text as JSON and fails the test, without stopping it, when the text does not parse; a
// null value is returned then.
nlohmann::ordered_json parse(const QString& text)
{
    const auto value = JsonText::parse(text.toUtf8());
    EXPECT_TRUE(value) << text.toStdString();
    return value.value_or(nlohmann::ordered_json());
}

// A local song with artist X, album Al and a path made from the id.
LocalSong song(const QString& id, const QString& title)
{
    return tavix::test::localSong(id,
        {.title = title,
            .artist = QStringLiteral("X"),
            .album = QStringLiteral("Al"),
            .path = QStringLiteral("/music/") + id + QStringLiteral(".mp3")});
}
} // namespace

class LibrarySyncApplyTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Two files of one song ("a"), and two more songs; "odd" has no key.
        settings.records().saveLocalSongs({song(QStringLiteral("local_a1"), QStringLiteral("A")),
            song(QStringLiteral("local_a2"), QStringLiteral("A")), song(QStringLiteral("local_b"), QStringLiteral("B")),
            song(QStringLiteral("local_c"), QStringLiteral("C")),
            LocalSong{QStringLiteral("local_odd"), QStringLiteral("!!!"), QStringLiteral(""), QStringLiteral(""),
                QStringLiteral("/music/odd.mp3")}});
    }
    QStringList playlistNames()
    {
        QStringList names;
        for (const Playlist& p : settings.collections().getPlaylists())
            names.append(p.name);
        return names;
    }

    SettingsService settings = homeSettings();
    AccountService accounts{homeStore()};
    LibrarySyncService sync{accounts, settings};
};

TEST_F(LibrarySyncApplyTest, LikedSongsFollowTheDocument)
{
    // Before the apply: the keyless song, the second file of "a", "b", and an id no local song
    // has.
    settings.collections().replaceFavorites({"local_odd", "local_a2", "local_b", "gone_id"});
    // b is switched off, c and a are on, and far|away matches no local song; t orders the added
    // entries, a at 5 before c at 3.
    const nlohmann::ordered_json doc = parse(R"({"favorites":{"b|x":{"t":9,"on":false},"c|x":{"t":3,"on":true},
        "a|x":{"t":5,"on":true},"far|away":{"t":8,"on":true}},"playlists":{}})");
    QSignalSpy changes(&homeChanges(), &LibraryChanges::changed);
    sync.apply(doc, sync.readLocal());
    // Added newest first, before the kept ones; the first file stands for a key, the liked copy
    // stays liked; ids without a key or without an entry stay; switched-off ones go.
    EXPECT_EQ(settings.collections().getFavoriteIds(),
        (QStringList{QStringLiteral("local_a1"), QStringLiteral("local_c"), QStringLiteral("local_odd"),
            QStringLiteral("local_a2"), QStringLiteral("gone_id")}));
    // The spy expects no change signal from apply.
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LibrarySyncApplyTest, PlaylistsFollowTheDocument)
{
    // Three local playlists share name, songs and cover; the document renames the first, deletes
    // the second and does not mention the third.
    Playlist mine;
    mine.id = QStringLiteral("pl_mine");
    mine.name = QStringLiteral("Mine");
    mine.songIds = {QStringLiteral("local_odd"), QStringLiteral("local_b"), QStringLiteral("local_c")};
    mine.coverPath = QStringLiteral("/covers/mine.jpg");
    Playlist dead = mine;
    dead.id = QStringLiteral("pl_dead");
    Playlist untouched = mine;
    untouched.id = QStringLiteral("pl_new_here");
    settings.collections().replacePlaylists({mine, dead, untouched});
    // The document adds three playlists, late-dated, undated and early-dated, and deletes one that
    // was never local.
    const nlohmann::ordered_json doc = parse(QStringLiteral(R"({"favorites":{},"playlists":{
        "pl_mine":{"t":4,"name":"Renamed","songs":[{"k":"c|x"},{"k":"far|away"},{"k":"a|x"},{"k":"a|x"}]},
        "pl_dead":{"t":4,"deleted":true,"name":"Mine"},
        "pl_late":{"t":4,"name":"Late","createdAt":"2024-05-01T10:00:00.000","songs":[{"k":"b|x"}]},
        "pl_undated":{"t":4,"name":"Undated","createdAt":null,"songs":[]},
        "pl_early":{"t":4,"name":"Early","createdAt":"2020-01-01T10:00:00.000","songs":[]},
        "pl_gone":{"t":4,"deleted":true,"name":"Gone"}}})"));
    sync.apply(doc, sync.readLocal());
    const QList<Playlist> stored = settings.collections().getPlaylists();
    // Kept local playlists come first, then new ones: undated before dated, earliest date first.
    // In the renamed list the repeated a|x appears once, as the first file of "a".
    EXPECT_EQ(playlistNames(),
        (QStringList{QStringLiteral("Renamed"), QStringLiteral("Mine"), QStringLiteral("Undated"),
            QStringLiteral("Early"), QStringLiteral("Late")}));
    // The song without a key keeps its place; a key missing here falls out; the cover stays.
    EXPECT_EQ(stored[0].songIds,
        (QStringList{QStringLiteral("local_odd"), QStringLiteral("local_c"), QStringLiteral("local_a1")}));
    EXPECT_EQ(stored[0].coverPath, QStringLiteral("/covers/mine.jpg"));
    EXPECT_EQ(stored[1].id, QStringLiteral("pl_new_here"));
    EXPECT_EQ(stored[4].songIds, QStringList{QStringLiteral("local_b")});
    // A null createdAt leaves the date unset.
    EXPECT_FALSE(stored[2].createdAt);

    // A document of the wrong kind fails before anything is written.
    EXPECT_THROW(
        sync.apply(parse(QStringLiteral(R"({"playlists":{"pl_mine":{"name":"x","songs":"no"}}})")), sync.readLocal()),
        LibrarySyncFormatError);
    // The throwing apply left all five playlists as they were.
    EXPECT_EQ(playlistNames().size(), 5);
}
