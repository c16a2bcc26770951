/*
 * Tests SettingsService and the static ServerSettings helpers. Two table tests fix how a typed
 * server address is normalized and which hosts count as local. The fixture tests check that
 * library key names follow the active profile, that JSON maps stored as text read as empty when
 * broken, that app-wide values are trimmed and clamped, how the server address falls back, how the
 * saved server list is cleaned and stored again, that the change counter grows, and that the
 * cached local song list matches what a freshly opened store reads.
 */
#include <gtest/gtest.h>

#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

TEST(NormalizeServerUrl, Table)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Blank input gives empty text; a bare private host gets http and a bare public host gets
    // https; trailing slashes and spaces go. A public http URL is upgraded to https, its host
    // lowercased, ports 80 and 443 dropped and dot segments resolved, while other ports stay.
    // Input already using https, and local hosts, keep their scheme and letter case.
    const Case cases[] = {
        {"   ", ""},
        {"192.168.1.20:3000", "http://192.168.1.20:3000"},
        {"  192.168.1.20:3000///  ", "http://192.168.1.20:3000"},
        {"music.example.com", "https://music.example.com"},
        {"HTTPS://Music.Example.com/", "HTTPS://Music.Example.com"},
        {"http://music.example.com/a/./b/../srv", "https://music.example.com/a/srv"},
        {"http://Music.Example.com:80/x", "https://music.example.com/x"},
        {"http://music.example.com:443", "https://music.example.com"},
        {"http://music.example.com:8080", "https://music.example.com:8080"},
        {"http://localhost:3000", "http://localhost:3000"},
        {"HTTP://nas:3000", "HTTP://nas:3000"},
        {"http://[::1]:3000", "http://[::1]:3000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerSettings::normalizeServerUrl(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(IsLocalServer, Table)
{
    struct Case {
        const char* host;
        bool local;
    };
    // Local hosts: loopback names, the unspecified address, .local and .localhost names, the
    // private IPv4 blocks and single-label names. For the 172 block only 16 to 31 qualifies, so 15
    // and 32 fail. Another loopback number, link-local addresses, public IPv6 and public names are
    // not local.
    const Case cases[] = {
        {"LOCALHOST", true},
        {"[::1]", true},
        {"::1", true},
        {"0.0.0.0", true},
        {"printer.local", true},
        {"dev.localhost", true},
        {"10.1.2.3", true},
        {"192.168.0.5", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"my-desktop", true},
        {"172.15.0.1", false},
        {"172.32.0.1", false},
        {"127.0.0.2", false},
        {"169.254.1.1", false},
        {"music.example.com", false},
        {"fe80::1", false},
        {"2001:db8::1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerSettings::isLocalServer(QString::fromUtf8(c.host)), c.local) << c.host;
}

class SettingsServiceTest : public TempHomeTest {
protected:
    // Made over the same store homeStore returns, so raw writes through homeStore show up in
    // settings.
    SettingsService settings = homeSettings();
};

TEST_F(SettingsServiceTest, LibraryKeysFollowTheActiveProfileAtOnce)
{
    // With no active profile stored, key names end in the default profile suffix.
    EXPECT_EQ(homeSettings().key(PrefKeys::favoriteSongs).name, "favorite_songs_default");
    // Writing the active profile through the store is enough for pid and the key names of a new
    // service to follow it.
    homeStore().set(PrefKeys::activeProfile, "profile_9");
    EXPECT_EQ(homeSettings().pid(), "profile_9");
    EXPECT_EQ(homeSettings().key(PrefKeys::favoriteSongs).name, "favorite_songs_profile_9");
}

TEST_F(SettingsServiceTest, ReadMapTreatsBrokenValuesAsEmpty)
{
    // An array, unparsable text, a JSON string and an empty string are none of them an object, so
    // each reads as an empty map.
    for (const char* stored : {"[1,2]", "{broken", "\"text\"", ""}) {
        homeStore().setString(QStringLiteral("play_counts_default"), QString::fromUtf8(stored));
        EXPECT_TRUE(settings.readMap({QStringLiteral("play_counts")}).isEmpty()) << stored;
    }
    QJsonObject map;
    map.insert(QStringLiteral("a"), 1);
    // Stored as compact JSON text under the profile-suffixed name, as the raw read below shows.
    settings.writeMap({QStringLiteral("play_counts")}, map);
    EXPECT_EQ(settings.readMap({QStringLiteral("play_counts")}), map);
    EXPECT_EQ(homeStore().getString(QStringLiteral("play_counts_default")), QStringLiteral("{\"a\":1}"));
}

TEST_F(SettingsServiceTest, AppWideSettingsClampAndTrim)
{
    // Surrounding spaces are trimmed; a blank directory removes the key instead of storing empty
    // text.
    settings.setMusicDirectory(QString(QStringLiteral("  /home/u/Music  ")));
    EXPECT_EQ(settings.getMusicDirectory(), QStringLiteral("/home/u/Music"));
    settings.setMusicDirectory(QString(QStringLiteral("   ")));
    EXPECT_FALSE(homeStore().contains(PrefKeys::musicDirectory));

    PreferencesStore& store = settings.store();
    EXPECT_FALSE(store.find(PrefKeys::playerVolume).has_value());
    // Volume is clamped to 0..1 when written, so find sees 1.0 and then 0.0.
    store.set(PrefKeys::playerVolume, 1.5);
    EXPECT_EQ(store.find(PrefKeys::playerVolume), 1.0);
    store.set(PrefKeys::playerVolume, -0.2);
    EXPECT_EQ(store.find(PrefKeys::playerVolume), 0.0);

    // A raw 20 above the range reads as the top, 12; a typed write of -1 is stored as the bottom,
    // 0.
    homeStore().setInt(PrefKeys::crossfadeSeconds.name, 20);
    EXPECT_EQ(store.get(PrefKeys::crossfadeSeconds), 12);
    store.set(PrefKeys::crossfadeSeconds, -1);
    EXPECT_EQ(homeStore().getInt(PrefKeys::crossfadeSeconds.name), 0);

    EXPECT_TRUE(store.get(PrefKeys::librarySyncEnabled));
    // Sync starts on by default; the migration flag starts off and holds true once set.
    EXPECT_FALSE(store.get(PrefKeys::libraryMigratedV2));
    store.set(PrefKeys::libraryMigratedV2, true);
    EXPECT_TRUE(store.get(PrefKeys::libraryMigratedV2));
}

TEST_F(SettingsServiceTest, ServerAddressFallbacks)
{
    // Nothing stored, so the built-in default address comes back.
    EXPECT_EQ(settings.servers().getServerAddress(), "http://127.0.0.1:3000");
    // With no server address stored, the default server is used, normalized on read.
    homeStore().set(PrefKeys::defaultServer, "nas.example.com/");
    EXPECT_EQ(settings.servers().getServerAddress(), "https://nas.example.com");
    // A blank address still counts as stored, so the default server is passed over.
    homeStore().set(PrefKeys::serverAddress, "  ");
    EXPECT_EQ(settings.servers().getServerAddress(), "http://127.0.0.1:3000"); // no fall back to the default
    settings.servers().setServerAddress("192.168.1.9:3000/");
    EXPECT_EQ(settings.servers().getServerAddress(), "http://192.168.1.9:3000");
    // Blank input is ignored, so the earlier normalized address stays stored.
    settings.servers().setServerAddress("   ");
    EXPECT_EQ(homeStore().find(PrefKeys::serverAddress), "http://192.168.1.9:3000");
}

TEST_F(SettingsServiceTest, SavedServers)
{
    // One named entry with an unnormalized url, one with url x and no name, a bare number, and a
    // second named entry; only the two named entries survive.
    homeStore().set(PrefKeys::savedServers,
        R"([{"name":"Home","url":"192.168.1.2:3000/"},{"url":"x"},7,{"name":"Work","url":"https://w.example.com"}])");
    homeStore().set(PrefKeys::defaultServer, "192.168.1.2:3000/");
    const QList<SavedServer> servers = settings.servers().getSavedServers();
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].url, QStringLiteral("http://192.168.1.2:3000"));
    // Reading stores the cleaned list back, normalized, and normalizes the stored default server
    // too.
    EXPECT_EQ(homeStore().find(PrefKeys::savedServers),
        QStringLiteral(
            R"([{"name":"Home","url":"http://192.168.1.2:3000"},{"name":"Work","url":"https://w.example.com"}])"));
    EXPECT_EQ(homeStore().find(PrefKeys::defaultServer), QStringLiteral("http://192.168.1.2:3000"));

    // Re-adding moves the entry to the end with its new name; a blank name becomes the url.
    settings.servers().addSavedServer("Living room", "192.168.1.2:3000");
    // The third argument makes this server the default; its blank name becomes its normalized url.
    settings.servers().addSavedServer("  ", "10.0.0.4:3000", true);
    // A blank url adds nothing, so three entries remain.
    settings.servers().addSavedServer("Nothing", "   ");
    const QList<SavedServer> after = settings.servers().getSavedServers();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].name, "Work");
    EXPECT_EQ(after[1].name, "Living room");
    EXPECT_EQ(after[2].name, "http://10.0.0.4:3000");
    // Making it the default also makes it the server address returned.
    EXPECT_EQ(settings.servers().getDefaultServer(), "http://10.0.0.4:3000");
    EXPECT_EQ(settings.servers().getServerAddress(), "http://10.0.0.4:3000");

    settings.servers().removeSavedServer("http://10.0.0.4:3000/"); // differs by a "/": nothing removed
    EXPECT_EQ(settings.servers().getSavedServers().size(), 3);
    // Removing the default server's entry also deletes the default server key.
    settings.servers().removeSavedServer("http://10.0.0.4:3000");
    EXPECT_EQ(settings.servers().getSavedServers().size(), 2);
    EXPECT_FALSE(homeStore().contains(PrefKeys::defaultServer));

    homeStore().set(PrefKeys::savedServers, "{not json");
    // Unparsable stored text reads as an empty list.
    EXPECT_TRUE(settings.servers().getSavedServers().isEmpty());
}

TEST_F(SettingsServiceTest, LibraryChangesOnlyGrow)
{
    int seen = -1;
    auto connection = QObject::connect(&homeChanges(), &LibraryChanges::changed, [&](int v) { seen = v; });
    const int before = homeChanges().value();
    // bump adds one and changed carries the new value.
    homeChanges().bump();
    EXPECT_EQ(homeChanges().value(), before + 1);
    EXPECT_EQ(seen, before + 1);
    QObject::disconnect(connection);
}

// The stored library list is read from memory while its text is unchanged; every way the text
// can change reads back what a freshly opened store reads.
TEST_F(SettingsServiceTest, TheLibraryListReadsWhatTheStoreHolds)
{
    const QString listKey = homeSettings().key(PrefKeys::localSongs).name;
    // A new store and service over the same file, so nothing cached in settings takes part in this
    // read.
    const auto fromDisk = [this] {
        PreferencesStore reopened(homeStore().filePath());
        return SettingsService(reopened, homeChanges()).records().getRawLocalSongs();
    };
    // The second title holds a quote and a newline, so escaping must survive the round trip.
    settings.records().saveLocalSongs({{QStringLiteral("a"), QStringLiteral("One"), QStringLiteral("Cihaz"),
                                           QStringLiteral(""), QStringLiteral("/m/One.mp3")},
        {QStringLiteral("b"), QStringLiteral("Two \"x\"\n"), QStringLiteral(""), QStringLiteral(""),
            QStringLiteral("/m/t.flac")}});
    const QList<LocalSong> saved = settings.records().getRawLocalSongs();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved, fromDisk());

    // Written under the key directly, not through the list.
    homeStore().setString(listKey, QStringLiteral(R"([{"id":"c","title":"Three","path":"/m/3.mp3"}])"));
    // The cached list must notice text written under its key by another path.
    ASSERT_EQ(settings.records().getRawLocalSongs().size(), 1);
    EXPECT_EQ(settings.records().getRawLocalSongs().first().id, QStringLiteral("c"));
    EXPECT_EQ(settings.records().getRawLocalSongs(), fromDisk());

    // A title with half a surrogate pair.
    const QString broken = QStringLiteral("Bad ") + QChar(0xD800);
    settings.records().saveLocalSongs(
        {{QStringLiteral("d"), broken, QStringLiteral(""), QStringLiteral(""), QStringLiteral("/m/d.mp3")}});
    const QList<LocalSong> read = settings.records().getRawLocalSongs();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read, fromDisk());

    // Broken text and a removed key both read as an empty list.
    homeStore().setString(listKey, QStringLiteral("{broken"));
    EXPECT_TRUE(settings.records().getRawLocalSongs().isEmpty());
    homeStore().remove(listKey);
    EXPECT_TRUE(settings.records().getRawLocalSongs().isEmpty());
}
