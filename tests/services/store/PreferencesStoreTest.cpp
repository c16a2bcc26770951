/*
 * Tests for PreferencesStore, a key-value store kept in a database file under a per-test home
 * folder. Most tests write through one instance, destroy it, and check that a second instance
 * opened on the same path reads the values back. They cover getters that refuse a value stored as
 * another kind, change signals and per-key revisions, and long texts that a worker reads after the
 * open, whose end textsRead() reports. They also cover a corrupt file being moved aside and the
 * Unix permission modes of the data folder and its files.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

// Adds nothing to TempHomeTest, which supplies the homeFile(), homePath() and home redirection
// used below.
class PreferencesStoreTest : public TempHomeTest {};

TEST_F(PreferencesStoreTest, KeepsTheFiveKindsApartAcrossAReopen)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    {
        // The inner scope destroys this store before the second one opens the same path, so the
        // reads below must come from the file rather than from this instance's memory.
        PreferencesStore store(path);
        store.setString(QStringLiteral("text"), QStringLiteral("çağrı ♪"));
        store.setBool(QStringLiteral("flag"), false);
        // 0xFF1DB954 is 4,280,137,044, too large for a 32-bit int, so the value only survives if
        // the full 64-bit width is kept.
        store.setInt(QStringLiteral("colour"), 0xFF1DB954LL);
        store.setInt(QStringLiteral("big"), std::numeric_limits<qint64>::min());
        store.setDouble(QStringLiteral("ratio"), 0.45);
        store.setDouble(QStringLiteral("whole"), 3.0);
        // An empty entry in the middle and an entry holding quotes must come back in place, so
        // list items are kept apart however they are written.
        store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString(), QStringLiteral("\"b\"")});
        // An empty list is still a stored value: it reads back as an engaged, empty list, not as
        // nullopt.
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
    // A bool stored under "flag" is not a string, so the string getter finds nothing.
    EXPECT_FALSE(store.getString(QStringLiteral("flag")).has_value());
    EXPECT_EQ(store.getStringList(QStringLiteral("list")),
        QStringList({QStringLiteral("a"), QString(), QStringLiteral("\"b\"")}));
    EXPECT_EQ(store.getStringList(QStringLiteral("empty")), QStringList());
    EXPECT_FALSE(store.contains(QStringLiteral("gone")));
    // value() of a key never written is disengaged rather than a default value.
    EXPECT_FALSE(store.value(QStringLiteral("never")).has_value());
}

// A long text is a text like any other: read either way, announced only when it changes, and
// a new revision for every change.
TEST_F(PreferencesStoreTest, ALongTextIsATextAcrossAReopen)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    // Eight characters repeated 10,000 times give 80,000 characters, or 130,000 UTF-8 bytes, since
    // ç, ğ and ı take two bytes each and ♪ takes three.
    const QString text = QStringLiteral("çağrı ♪ ").repeated(10000);
    const QString key = QStringLiteral("long");
    {
        PreferencesStore store(path);
        int announced = 0;
        // Counts keyChanged for any key, so the totals below include the "gone" key as well.
        QObject::connect(&store, &PreferencesStore::keyChanged, [&] { ++announced; });
        EXPECT_EQ(store.revision(key), 0u);
        store.setString(key, text);
        const quint64 first = store.revision(key);
        EXPECT_NE(first, 0u);
        // Writing the same text again, once as UTF-8 bytes and once as a string, is no change: the
        // count stays at 1 and the revision at first.
        store.setTextUtf8(key, text.toUtf8());
        store.setString(key, text);
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(store.revision(key), first);
        EXPECT_TRUE(store.contains(key));
        EXPECT_TRUE(store.keys().contains(key));
        EXPECT_EQ(store.getString(key), text);
        EXPECT_TRUE(store.value(key) == PrefValue(text));
        EXPECT_EQ(store.getTextUtf8(key), text.toUtf8());
        EXPECT_FALSE(store.getStringList(key).has_value());
        store.setString(key, QStringLiteral("short"));
        EXPECT_EQ(store.getString(key), QStringLiteral("short"));
        store.setTextUtf8(key, text.toUtf8());
        // Three announcements: the first write, the switch to "short" and the switch back to the
        // long text.
        EXPECT_EQ(announced, 3);
        EXPECT_GT(store.revision(key), first);
        store.setString(QStringLiteral("gone"), text);
        store.remove(QStringLiteral("gone"));
        EXPECT_FALSE(store.contains(QStringLiteral("gone")));
        // Writing and then removing "gone" adds two more.
        EXPECT_EQ(announced, 5);
    }
    PreferencesStore store(path);
    EXPECT_EQ(store.getString(key), text);
    EXPECT_FALSE(store.contains(QStringLiteral("gone")));
    // The key is listed exactly once after a reopen.
    EXPECT_EQ(store.keys().count(key), 1);
}

// A long text comes in from a worker after the open; whatever is done with its key before that
// sees the stored value, and a change made meanwhile is the one kept, in memory and in the file.
TEST_F(PreferencesStoreTest, ALongTextArrivesAfterTheOpenAndWhatIsDoneMeanwhileIsKept)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    const QString key = QStringLiteral("long");
    const QString stored = QStringLiteral("çağrı ♪ ").repeated(10000);
    const QString written = QStringLiteral("written ").repeated(10000);
    // One scenario: a trace label, what is done to the long key before its read completes, and the
    // value expected afterwards, with nullopt meaning the key is absent.
    struct Case {
        const char* name;
        std::function<void(PreferencesStore&)> meanwhile;
        std::optional<QString> kept;
    };
    const QList<Case> cases = {
        {"nothing", [](PreferencesStore&) {}, stored},
        {"read", [&](PreferencesStore& s) { EXPECT_EQ(s.getString(key), stored); }, stored},
        {"read as UTF-8", [&](PreferencesStore& s) { EXPECT_EQ(s.getTextUtf8(key), stored.toUtf8()); }, stored},
        {"written", [&](PreferencesStore& s) { s.setString(key, written); }, written},
        {"written short", [&](PreferencesStore& s) { s.setString(key, QStringLiteral("short")); },
            QStringLiteral("short")},
        {"removed", [&](PreferencesStore& s) { s.remove(key); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, so nothing from the previous case is read.
        QFile::remove(path);
        {
            PreferencesStore store(path);
            store.setString(key, stored);
            // A short value, which the next open makes available at once.
            store.setString(QStringLiteral("short"), QStringLiteral("here at once"));
        }
        {
            PreferencesStore store(path);
            EXPECT_EQ(store.getString(QStringLiteral("short")), QStringLiteral("here at once"));
            // Right after the open, the long key is still being read, yet contains() and keys()
            // already report it once, and its revision starts at 0 in this instance.
            EXPECT_TRUE(store.reading(key));
            EXPECT_TRUE(store.contains(key));
            EXPECT_EQ(store.keys().count(key), 1);
            EXPECT_EQ(store.revision(key), 0u);
            c.meanwhile(store);
            const Completion read = store.textsRead();
            // Waits until the completion reports done, with a limit of 20000, and stops the case
            // if it never does.
            ASSERT_TRUE(tavix::test::spinUntil([&] { return read.isDone(); }, 20000));
            EXPECT_FALSE(store.reading(key));
            // The action taken meanwhile wins over the text that arrived later; a removed key
            // stays absent.
            EXPECT_EQ(store.getString(key), c.kept);
        }
        // A third open checks that the kept value also reached the file.
        PreferencesStore reopened(path);
        EXPECT_EQ(reopened.getString(key), c.kept);
    }
}

// Nothing long is stored: nothing is left to read after the open.
TEST_F(PreferencesStoreTest, AStoreWithoutLongTextsIsReadWholeAtTheOpen)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    {
        PreferencesStore store(path);
        store.setString(QStringLiteral("a"), QStringLiteral("b"));
    }
    PreferencesStore store(path);
    // With no long text stored, the completion is already done when the constructor returns.
    EXPECT_TRUE(store.textsRead().isDone());
    EXPECT_FALSE(store.reading(QStringLiteral("a")));
}

TEST_F(PreferencesStoreTest, CorruptDatabaseIsMovedAsideAndTheStoreStartsEmpty)
{
    const QString path = homeFile(QStringLiteral("prefs.sqlite"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 31 bytes repeated 200 times make a 6,200-byte file that is not a database.
        file.write(QByteArray("this is not a database at all, ").repeated(200));
    }
    PreferencesStore store(path);
    // The broken file is replaced by a new file at the same path, not by a store held only in
    // memory.
    EXPECT_FALSE(store.inMemoryOnly());
    ASSERT_FALSE(store.movedAsidePath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(store.movedAsidePath()));
    EXPECT_TRUE(store.movedAsidePath().startsWith(path + QStringLiteral(".broken-")));
    EXPECT_TRUE(store.keys().isEmpty());
    store.setBool(QStringLiteral("works"), true);

    // The new file is valid, so this second open moves nothing aside and finds the value written
    // through the first instance.
    PreferencesStore reopened(path);
    EXPECT_TRUE(reopened.movedAsidePath().isEmpty());
    EXPECT_EQ(reopened.getBool(QStringLiteral("works")), true);
}

// The application-support folder holds the library's paths, the history and the account: on
// Linux only its owner may read it. A folder an older run left open to everyone is closed at the
// next start, and the store's database with its journal files is made for its owner alone.
TEST_F(PreferencesStoreTest, TheDataFolderAndTheStoreAreTheOwnersAlone)
{
    // A separate home stands in for a folder left by an older run; the guard at the next step
    // restores the fixture's home on any exit, including a failed ASSERT.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tavix-older-run-XXXXXX"));
    tavix::test::pointHomeAt(root.path());
    const auto back = qScopeGuard([&] { tavix::test::pointHomeAt(homePath()); });
    const QString folder = root.filePath(QStringLiteral(".local/share/Tavix Music"));
    const QString outside = root.filePath(QStringLiteral("shared.txt"));
    {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/song_covers")));
        for (const QString& name : {QStringLiteral("crash_queue.json"), QStringLiteral("song_covers/a.jpg")}) {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QFile shared(outside);
        ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
        // A link inside the folder pointing outside it, so the test can check that tightening
        // modes does not follow links.
        ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(QStringLiteral("link.txt"))));
        const auto loosen = [](const QString& path, mode_t mode) {
            ASSERT_EQ(::chmod(QFile::encodeName(path), mode), 0);
        };
        // Modes readable by everyone, which opening the store is expected to narrow.
        loosen(folder, 0755);
        loosen(folder + QStringLiteral("/song_covers"), 0755);
        loosen(folder + QStringLiteral("/song_covers/a.jpg"), 0644);
        loosen(folder + QStringLiteral("/crash_queue.json"), 0644);
        loosen(outside, 0644);
    }

    // Opening at the default path under the redirected home, and then writing, is what must
    // tighten the folder and create the database with its -wal and -shm files.
    PreferencesStore store(PreferencesStore::defaultFilePath());
    store.setString(QStringLiteral("play_history_default"), QStringLiteral("[\"local_1\"]"));

    // lstat reads the entry itself rather than a link's target; only the permission bits are kept,
    // and -1 marks a missing entry so that it fails the check.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(store.filePath(), QDir(folder).filePath(QStringLiteral("preferences.sqlite")));
    struct Expected {
        QString path;
        int mode;
    };
    // Folders become 0700 and files 0600, while the file behind the link keeps its 0644.
    const Expected expected[] = {
        {folder, 0700},
        {store.filePath(), 0600},
        {store.filePath() + QStringLiteral("-wal"), 0600},
        {store.filePath() + QStringLiteral("-shm"), 0600},
        {folder + QStringLiteral("/crash_queue.json"), 0600},
        {folder + QStringLiteral("/song_covers"), 0700},
        {folder + QStringLiteral("/song_covers/a.jpg"), 0600},
        // What a link points to is not the folder's to change.
        {outside, 0644},
    };
    // On failure the message prints the actual mode in octal.
    for (const Expected& e : expected)
        EXPECT_EQ(mode(e.path), e.mode) << e.path.toStdString() << " is " << std::oct << mode(e.path);
}
