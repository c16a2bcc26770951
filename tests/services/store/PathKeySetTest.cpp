/*
 * These tests check that PathKeySet treats two path spellings as one key exactly when
 * LibraryRecords::normPath maps them to the same string. The pairs vary letter case, backslashes
 * against slashes, trailing separators and non-ASCII letters. Each pair goes through sameKey in
 * both orders, then keyHash, then insert and contains on a fresh set. A second test fills one set
 * with 3000 paths and finds every one again under another spelling.
 */
#include <gtest/gtest.h>

#include "services/store/PathKeySet.h"
#include "services/store/SettingsService.h"

// The set's fast key must agree with LibraryRecords::normPath on every pair, in and outside
// ASCII.
TEST(PathKeySet, KeysAgreeWithNormPath)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/m/Artist/Song.MP3", "/m/artist/song.mp3", true},
        {"C:\\Music\\A.mp3", "c:/music/a.mp3", true},
        {"/m/a.mp3//", "/m/a.mp3", true},
        {"/m/a.mp3\\/", "/M/A.MP3", true},
        {"/", "", true},
        {"/m/a.mp3", "/m/a.mp4", false},
        {"/m/ab", "/m/a", false},
        {"/m/a/b", "/m/ab", false},
        {"/m/Ärger.mp3", "/m/ärger.MP3", true},
        {"/m/Ärger.mp3", "/m/arger.mp3", false},
        {"/m/\u212A.mp3", "/m/k.mp3", true},       // the Kelvin sign lowers to ASCII "k"
        {"/m/\u0130.mp3", "/m/i\u0307.mp3", true}, // one letter lowers to two
        {"/m/\u0130.mp3", "/m/i.mp3", false},
        {"/m/ü\\x\\", "/M/Ü/X", true},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        // This asserts the table against normPath itself, so a wrong expectation stops the loop
        // before PathKeySet is judged against it.
        ASSERT_EQ(LibraryRecords::normPath(a) == LibraryRecords::normPath(b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(PathKeySet::sameKey(a, b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(PathKeySet::sameKey(b, a), c.same) << c.a << " | " << c.b;
        if (c.same) {
            // Equal keys must hash alike; unequal pairs are not checked because different keys may
            // still share a hash.
            EXPECT_EQ(PathKeySet::keyHash(a), PathKeySet::keyHash(b)) << c.a << " | " << c.b;
        }

        PathKeySet set;
        EXPECT_TRUE(set.insert(a));
        EXPECT_EQ(set.contains(b), c.same) << c.a << " | " << c.b;
        // A second insert of the same key returns false, so the set holds 1 path when the key is
        // shared and 2 when it is not.
        EXPECT_EQ(set.insert(b), !c.same) << c.a << " | " << c.b;
        EXPECT_EQ(set.size(), c.same ? 1 : 2);
    }
}

TEST(PathKeySet, ManyPathsKeepTheirOwnKeys)
{
    PathKeySet set;
    set.reserve(3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(set.insert(QStringLiteral("/Music/Artist %1/Track %2.mp3").arg(i % 31).arg(i)));
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(set.contains(QStringLiteral("/music/artist %1/track %2.MP3/").arg(i % 31).arg(i)));
        ASSERT_FALSE(set.insert(QStringLiteral("\\music\\ARTIST %1\\track %2.mp3").arg(i % 31).arg(i)));
    }
    // Track numbers run 0 to 2999, so track 3000 was never inserted.
    EXPECT_FALSE(set.contains(QStringLiteral("/Music/Artist 0/Track 3000.mp3")));
    EXPECT_EQ(set.size(), 3000);
}
