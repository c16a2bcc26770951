#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "services/store/PreferencesStore.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

class PreferencesStoreTest : public TempHomeTest {};

TEST_F(PreferencesStoreTest, KeepsTheFiveKindsApartAcrossAReopen)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    {
        PreferencesStore store(path);
        store.setString(QStringLiteral("text"), QStringLiteral("çağrı ♪"));
        store.setBool(QStringLiteral("flag"), false);
        store.setInt(QStringLiteral("colour"), 0xFF1DB954LL);
        store.setInt(QStringLiteral("big"), std::numeric_limits<qint64>::min());
        store.setDouble(QStringLiteral("ratio"), 0.45);
        store.setDouble(QStringLiteral("whole"), 3.0);
        store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString(), QStringLiteral("\"b\"")});
        store.setStringList(QStringLiteral("empty"), {});
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
    }
    PreferencesStore store(path);
    EXPECT_EQ(store.getString(QStringLiteral("text")), QStringLiteral("çağrı ♪"));
    EXPECT_EQ(store.getBool(QStringLiteral("flag")), false);
    EXPECT_EQ(store.getInt(QStringLiteral("colour")), 0xFF1DB954LL);
    EXPECT_EQ(store.getInt(QStringLiteral("big")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(store.getDouble(QStringLiteral("ratio")), 0.45);
    // An integral double stays a double, and an integer is not read as one.
    EXPECT_EQ(store.getDouble(QStringLiteral("whole")), 3.0);
    EXPECT_FALSE(store.getInt(QStringLiteral("whole")).has_value());
    EXPECT_FALSE(store.getDouble(QStringLiteral("colour")).has_value());
    EXPECT_FALSE(store.getString(QStringLiteral("flag")).has_value());
    EXPECT_EQ(store.getStringList(QStringLiteral("list")),
        QStringList({QStringLiteral("a"), QString(), QStringLiteral("\"b\"")}));
    EXPECT_EQ(store.getStringList(QStringLiteral("empty")), QStringList());
    EXPECT_FALSE(store.contains(QStringLiteral("gone")));
    EXPECT_FALSE(store.value(QStringLiteral("never")).has_value());
}

TEST_F(PreferencesStoreTest, CorruptDatabaseIsMovedAsideAndTheStoreStartsEmpty)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is not a database at all, ").repeated(200));
    }
    PreferencesStore store(path);
    EXPECT_FALSE(store.inMemoryOnly());
    ASSERT_FALSE(store.movedAsidePath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(store.movedAsidePath()));
    EXPECT_TRUE(store.movedAsidePath().startsWith(path + QStringLiteral(".broken-")));
    EXPECT_TRUE(store.keys().isEmpty());
    store.setBool(QStringLiteral("works"), true);

    PreferencesStore reopened(path);
    EXPECT_TRUE(reopened.movedAsidePath().isEmpty());
    EXPECT_EQ(reopened.getBool(QStringLiteral("works")), true);
}
