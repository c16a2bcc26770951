/*
 * These tests check how PreferencesStore opens a file it cannot use for now, and how it opens one
 * SQLite finds damaged. In the first case it works from memory and leaves the file untouched, so
 * the next open has every value. In the second case it moves the file aside with its bytes intact
 * and starts empty. digestOf hashes the file to show it is unchanged, brokenCopies lists the
 * moved-aside files, and ForeignLock holds a lock from a second connection. Each case first writes
 * a healthy store through the fixture.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

#include "services/store/PreferencesStore.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

using tavix::test::FullDisk;
using tavix::test::TempHomeTest;

namespace {

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty digest.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList brokenCopies(const QString& path)
{
    const QFileInfo info(path);
    // Only files in the store's own folder whose names are the store's name plus ".broken-" and a
    // suffix count as moved-aside copies.
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".broken-*")}, QDir::Files);
}

// A second program's connection that holds the store's lock until it goes.
class ForeignLock {
public:
    ForeignLock(const QString& path, const char* setup)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        char* message = nullptr;
        // The setup text opens a transaction and never commits it, so the lock lasts as long as
        // this object does.
        m_ok = sqlite3_exec(m_db, setup, nullptr, nullptr, &message) == SQLITE_OK;
        if (!m_ok)
            ADD_FAILURE() << "cannot take the lock: " << (message ? message : "?");
        sqlite3_free(message);
    }
    ~ForeignLock()
    {
        // Rolling back drops the uncommitted insert, so only what the store wrote stays in the
        // file.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    sqlite3* m_db = nullptr;
    bool m_ok = false;
};

void switchToRollbackJournal(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The journal mode is recorded in the database, so later connections to the file also use a
    // rollback journal.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

} // namespace

class PreferencesFailureTest : public TempHomeTest {
protected:
    // A store holding a volume, a switch and enough text to span many pages, closed cleanly.
    QString writeHealthyStore()
    {
        const QString path = homeFile(QStringLiteral("prefs.sqlite"));
        PreferencesStore store(path);
        store.setDouble(QStringLiteral("player_volume"), 0.3);
        store.setBool(QStringLiteral("play_shuffle"), true);
        // Forty strings of 900 characters, about 36000 characters, fill many pages rather than
        // one.
        for (int i = 0; i < 40; ++i)
            store.setString(QStringLiteral("song%1").arg(i), QString(900, QLatin1Char('a' + i % 26)));
        return path;
    }
};

// A store that cannot be used for now (the disk is full, another program holds its lock) is
// never moved aside: the program works from what it read and says changes are not kept, and the
// next start has everything.
TEST_F(PreferencesFailureTest, AStoreThatCannotBeUsedNowIsKeptInPlace)
{
    struct Case {
        const char* name;
        // Returning shared_ptr<void> lets each case hold a different kind of object alive until
        // the end of the block, where it is released.
        std::function<std::shared_ptr<void>(const QString&)> hold;
    };
    const Case cases[] = {
        {"full disk", [](const QString&) { return std::make_shared<FullDisk>(0); }},
        {"locked, rollback journal",
            [](const QString& path) {
                switchToRollbackJournal(path);
                // An exclusive transaction with a pending write locks out any other connection
                // trying to read the file.
                return std::make_shared<ForeignLock>(
                    path, "BEGIN EXCLUSIVE; INSERT OR REPLACE INTO prefs VALUES('other', 0, 'x');");
            }},
        {"locked, WAL in exclusive mode",
            [](const QString& path) {
                // Exclusive locking mode lets a WAL connection keep its lock for the whole
                // transaction and beyond, so the store cannot open the file either.
                return std::make_shared<ForeignLock>(path,
                    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                    " INSERT OR REPLACE INTO prefs VALUES('other', 0, 'x');");
            }},
    };
    for (const Case& c : cases) {
        const QString path = writeHealthyStore();
        QByteArray before;
        {
            const std::shared_ptr<void> held = c.hold(path);
            // The digest is taken after the holder is in place but before the store opens, so the
            // comparison covers everything the store does.
            before = digestOf(path);
            PreferencesStore store(path);
            EXPECT_TRUE(store.movedAsidePath().isEmpty()) << c.name;
            EXPECT_TRUE(brokenCopies(path).isEmpty()) << c.name;
            EXPECT_TRUE(store.inMemoryOnly()) << c.name;
            EXPECT_FALSE(store.unsavedReason().isEmpty()) << c.name;
            // Changes go on for this run without touching the file.
            store.setDouble(QStringLiteral("player_volume"), 0.9);
            EXPECT_EQ(store.getDouble(QStringLiteral("player_volume")), 0.9) << c.name;
        }
        // Once the holder is gone the bytes must match, so the 0.9 volume never reached the file.
        EXPECT_EQ(digestOf(path), before) << c.name;
        PreferencesStore next(path);
        EXPECT_FALSE(next.inMemoryOnly()) << c.name;
        EXPECT_TRUE(next.unsavedReason().isEmpty()) << c.name;
        // 0.3 is the value writeHealthyStore wrote; the 0.9 set during the failed run is not kept.
        EXPECT_EQ(next.getDouble(QStringLiteral("player_volume")), 0.3) << c.name;
        EXPECT_EQ(next.getBool(QStringLiteral("play_shuffle")), true) << c.name;
        // For i = 39, 39 % 26 is 13, so the last string is 900 copies of 'n'.
        EXPECT_EQ(next.getString(QStringLiteral("song39")), QString(900, QLatin1Char('a' + 39 % 26))) << c.name;
        EXPECT_TRUE(brokenCopies(path).isEmpty()) << c.name;
    }
}

// On a full disk the values the file holds are still there to work from.
TEST_F(PreferencesFailureTest, AFullDiskAtStartStillGivesTheStoredValues)
{
    const QString path = writeHealthyStore();
    const FullDisk full(0);
    PreferencesStore store(path);
    EXPECT_EQ(store.getDouble(QStringLiteral("player_volume")), 0.3);
    EXPECT_EQ(store.getBool(QStringLiteral("play_shuffle")), true);
}

// Only a file SQLite read and found broken is moved aside, with its old bytes kept.
TEST_F(PreferencesFailureTest, AFileFoundBrokenIsMovedAsideWithItsBytes)
{
    struct Case {
        const char* name;
        std::function<void(QFile&)> damage;
    };
    const Case cases[] = {
        {"first 4 KiB random",
            [](QFile& file) {
                // The fixed seed gives the same noise on every run.
                std::mt19937 random(44);
                QByteArray noise(4096, Qt::Uninitialized);
                for (char& c : noise)
                    c = char(random());
                file.seek(0);
                // Overwriting the first 4096 bytes destroys the file header that SQLite reads
                // first.
                file.write(noise);
            }},
        {"cut to a third", [](QFile& file) { file.resize(file.size() / 3); }},
    };
    for (const Case& c : cases) {
        const QString path = writeHealthyStore();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << c.name;
            c.damage(file);
        }
        const QByteArray damaged = digestOf(path);
        PreferencesStore store(path);
        ASSERT_FALSE(store.movedAsidePath().isEmpty()) << c.name;
        // The moved-aside copy must hold exactly the damaged bytes, not a repaired or partial
        // copy.
        EXPECT_EQ(digestOf(store.movedAsidePath()), damaged) << c.name;
        EXPECT_FALSE(store.inMemoryOnly()) << c.name;
        // The store reopened at the original path starts with no keys.
        EXPECT_TRUE(store.keys().isEmpty()) << c.name;
        // Removing the moved-aside copies leaves the folder clean for the next case.
        for (const QString& name : brokenCopies(path))
            QFile::remove(QFileInfo(path).absoluteDir().filePath(name));
    }
}
