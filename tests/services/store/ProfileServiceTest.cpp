/*
 * Tests for ProfileService, which keeps the profile list and the active profile as JSON and ids in
 * the shared PreferencesStore under PrefKeys entries. They also check how the active profile sets
 * SettingsService's pid. load() creates a default profile on a first run, reads the stored list
 * otherwise, and throws JsonFormatError on a malformed list without changing its state.
 * useForAccount() loads first, then binds an account id to a profile, reusing or creating one.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "models/json/JsonRead.h"
#include "services/store/PrefKeys.h"
#include "services/store/ProfileService.h"
#include "services/store/SettingsService.h"
#include "support/TempHome.h"

class ProfileServiceTest : public tavix::test::TempHomeTest {
protected:
    // Empty when no profile is active.
    QString activeId() const { return profiles.active() ? profiles.active()->id : QString(); }

    // The service and the settings share homeStore(), so their writes are visible to each other
    // and to direct store reads.
    ProfileService profiles{homeStore()};
    SettingsService settings = homeSettings();
};

TEST_F(ProfileServiceTest, FirstRunCreatesTheDefaultProfile)
{
    QSignalSpy spy(&profiles, &ProfileService::changed);
    profiles.load();
    ASSERT_EQ(profiles.profiles().size(), 1);
    const Profile first = profiles.profiles().first();
    EXPECT_EQ(first.name, QStringLiteral("Varsayılan"));
    EXPECT_TRUE(first.id.startsWith(QStringLiteral("profile_")));
    EXPECT_EQ(activeId(), first.id);
    EXPECT_EQ(homeStore().find(PrefKeys::activeProfile), first.id);
    EXPECT_TRUE(homeStore().find(PrefKeys::profiles)->contains(first.id));
    // Two changed signals, one for creating the profile and one for the end of the load.
    EXPECT_EQ(spy.count(), 2); // the creation, then the end of the load
}

// Library data kept before any profile existed stays visible once the first profile exists.
TEST_F(ProfileServiceTest, FirstProfileTakesOverTheDefaultLibrary)
{
    // Library data written before any profile exists goes under the "_default" suffix;
    // "unrelated_default" is not library data and must not follow the profile.
    settings.collections().setFavorite("s1", true);
    const Playlist p = settings.collections().createPlaylist("Before");
    settings.statistics().recordPlay("s1");
    homeStore().setString("unrelated_default", "stays put");

    profiles.load();
    const QString pid = activeId();
    EXPECT_EQ(homeSettings().pid(), pid);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(settings.collections().getPlaylists().value(0).id, p.id);
    EXPECT_EQ(settings.statistics().getPlayCounts().value("s1"), 1);
    EXPECT_FALSE(homeStore().contains("unrelated_" + pid));
    EXPECT_TRUE(homeStore().contains("favorite_songs_default")); // copied, not moved

    // An existing list is loaded as it is: nothing is copied again.
    homeStore().setStringList(QStringLiteral("favorite_songs_default"), {QStringLiteral("later")});
    // The profile's own lists already exist, so this load copies nothing and the favourites stay
    // as before.
    ProfileService again{homeStore()};
    again.load();
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("s1")});
}

TEST_F(ProfileServiceTest, LoadReadsTheStoredListAndActiveProfile)
{
    // The number 7 between the two profiles is skipped rather than failing the load, and an empty
    // createdAt is accepted.
    homeStore().set(PrefKeys::profiles,
        R"([{"id":"profile_1","name":"One","createdAt":""},7,{"id":"profile_2","name":"Two","createdAt":"2026-01-02T03:04:05.000"}])");
    homeStore().set(PrefKeys::activeProfile, "profile_2");
    profiles.load();
    ASSERT_EQ(profiles.profiles().size(), 2);
    EXPECT_EQ(activeId(), QStringLiteral("profile_2"));
    EXPECT_EQ(profiles.active()->name, QStringLiteral("Two"));

    // An active id missing from the list leaves no active profile, yet the settings still follow
    // the stored id.
    homeStore().set(PrefKeys::activeProfile, "profile_gone");
    profiles.load();
    EXPECT_FALSE(profiles.active().has_value());
    EXPECT_EQ(homeSettings().pid(), QStringLiteral("profile_gone"));

    QSignalSpy spy(&profiles, &ProfileService::changed);
    // A profile that is not in the list cannot become active: no signal, and the stored active id
    // is unchanged.
    profiles.setActive(Profile{QStringLiteral("profile_9"), QStringLiteral("Unlisted")});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(homeStore().find(PrefKeys::activeProfile), "profile_gone");
}

TEST_F(ProfileServiceTest, BrokenStoredListFailsTheLoadAndKeepsTheState)
{
    profiles.load();
    const QList<Profile> before = profiles.profiles();
    // Text that is not JSON, an object instead of an array, and an id that is not a string each
    // throw and leave the earlier profiles and active one in place.
    for (const char* stored : {"{broken", "{\"a\":1}", "[{\"id\":5}]"}) {
        homeStore().set(PrefKeys::profiles, stored);
        EXPECT_THROW(profiles.load(), JsonFormatError) << stored;
        ASSERT_EQ(profiles.profiles().size(), before.size());
        EXPECT_EQ(profiles.profiles().first().id, before.first().id);
        EXPECT_EQ(activeId(), before.first().id);
    }
}

TEST_F(ProfileServiceTest, EachAccountGetsAProfileOfItsOwn)
{
    profiles.useForAccount(QStringLiteral("A"), QStringLiteral("@alice")); // loads first
    ASSERT_EQ(profiles.profiles().size(), 1);
    const QString first = activeId();
    EXPECT_EQ(profiles.profiles().first().name, QStringLiteral("Varsayılan")); // A adopted the unbound profile

    // B finds no unbound active profile, so it gets a new one named after its handle.
    profiles.useForAccount(QStringLiteral("B"), QStringLiteral("@bob"));
    ASSERT_EQ(profiles.profiles().size(), 2);
    const QString bobs = activeId();
    EXPECT_NE(bobs, first);
    EXPECT_EQ(profiles.active()->name, "@bob");
    EXPECT_EQ(homeStore().find(PrefKeys::activeProfile), bobs);

    QSignalSpy spy(&profiles, &ProfileService::changed);
    profiles.useForAccount(QStringLiteral("A"), QStringLiteral("@alice"));
    EXPECT_EQ(activeId(), first);
    EXPECT_EQ(spy.count(), 1);
    profiles.useForAccount(QStringLiteral("A"), QStringLiteral("@alice")); // already active: nothing happens
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(profiles.profiles().size(), 2);

    // A binding to a profile that is gone is made anew: to the active profile while it is
    // unbound, else to a new one.
    homeStore().set(PrefKeys::accountProfiles, QString(QStringLiteral(R"({"A":"%1","C":"profile_gone"})")).arg(first));
    profiles.useForAccount(QStringLiteral("C"), QStringLiteral("@carol"));
    EXPECT_EQ(profiles.profiles().size(), 3);
    EXPECT_EQ(profiles.active()->name, QStringLiteral("@carol"));
    // A blank name falls back to the default name; D then takes this unbound active profile, and
    // the count stays at 4.
    const Profile loose = profiles.create(QStringLiteral("  "), true);
    EXPECT_EQ(loose.name, QStringLiteral("Varsayılan"));
    profiles.useForAccount(QStringLiteral("D"), QStringLiteral("@dave"));
    EXPECT_EQ(activeId(), loose.id);
    EXPECT_EQ(profiles.profiles().size(), 4);
}

TEST_F(ProfileServiceTest, ProfilesMadeInOneTickGetDistinctIds)
{
    profiles.load();
    QSet<QString> ids;
    // Twenty profiles created back to back, so several can fall in the same clock tick; each id
    // must still differ.
    for (int i = 0; i < 20; ++i)
        ids.insert(profiles.create(QStringLiteral("p")).id);
    EXPECT_EQ(ids.size(), 20);
}
