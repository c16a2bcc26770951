#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>

#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "support/KilledWriter.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

class PreferencesCrashTest : public TempHomeTest {};

// A writer killed in the middle of a burst must leave a store that opens with every write it
// had completed.
TEST_F(PreferencesCrashTest, KilledWriterLosesNoCompletedWrite)
{
    const QString path = homeFile(QStringLiteral("burst.sqlite"));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        PreferencesStore store(path);
        const QString payload(2000, QLatin1Char('x'));
        for (int i = 0;; ++i) {
            store.setString(QStringLiteral("key%1").arg(i % 300), payload + QString::number(i));
            store.setInt(QStringLiteral("last"), i);
            // Reported only after the store accepted both writes.
            if (write(pipeFds[1], &i, sizeof i) != sizeof i)
                _exit(1);
        }
    }
    close(pipeFds[1]);
    int last = -1;
    int value = 0;
    while (last < 1500 && read(pipeFds[0], &value, sizeof value) == sizeof value)
        last = value;
    kill(child, SIGKILL);
    // Writes acknowledged after our last read are fine too; drain them.
    while (read(pipeFds[0], &value, sizeof value) == sizeof value)
        last = value;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 1500);

    PreferencesStore store(path);
    EXPECT_TRUE(store.movedAsidePath().isEmpty());
    const qint64 stored = store.getInt(QStringLiteral("last")).value_or(-1);
    EXPECT_GE(stored, last);
    // Each slot holds the last completed write to it, or the one begun right after.
    const QString payload(2000, QLatin1Char('x'));
    for (int i = std::max(0, int(stored) - 299); i <= stored; ++i) {
        const QString slot = store.getString(QStringLiteral("key%1").arg(i % 300)).value_or(QString());
        ASSERT_TRUE(slot.startsWith(payload)) << i;
        const int written = slot.mid(payload.size()).toInt();
        ASSERT_TRUE(written == i || written == i + 300) << i << " holds " << written;
    }
}

// Twenty writers in a row on one store, each killed at a random moment of its burst: after
// every kill the store opens in place with every write a writer had reported done, in each of
// the value kinds.
TEST_F(PreferencesCrashTest, TwentyKillsAtRandomMomentsLoseNoCompletedWrite)
{
    constexpr int slotCount = 40;
    const QString path = homeFile(QStringLiteral("rounds.sqlite"));
    const QString payload(3000, QLatin1Char('y'));
    const auto indexIn = [&](const std::optional<QString>& text) {
        return text && text->startsWith(payload) ? text->mid(payload.size()).toInt() : -1;
    };
    std::mt19937 random(20261215);
    int next = 0;
    for (int round = 0; round < 20; ++round) {
        const int acks = std::uniform_int_distribution<int>(1, 120)(random);
        const int micros = std::uniform_int_distribution<int>(0, 3000)(random);
        std::unique_ptr<PreferencesStore> writer; // opened in the child only
        const int last = tavix::test::runKilledWriter(next, acks, micros, [&](int n) {
            if (!writer)
                writer = std::make_unique<PreferencesStore>(path);
            PreferencesStore* store = writer.get();
            store->setString(QStringLiteral("text%1").arg(n % slotCount), payload + QString::number(n));
            store->setStringList(QStringLiteral("list"), {QString::number(n), payload});
            store->setDouble(QStringLiteral("half"), n + 0.5);
            store->setBool(QStringLiteral("odd"), n % 2 == 1);
            store->setInt(QStringLiteral("last"), n);
        });
        ASSERT_GE(last, next) << "round " << round;

        PreferencesStore store(path);
        ASSERT_TRUE(store.movedAsidePath().isEmpty()) << "round " << round;
        ASSERT_FALSE(store.inMemoryOnly()) << "round " << round;
        const int stored = int(store.getInt(QStringLiteral("last")).value_or(-1));
        // The write begun after the last report may have gone through too.
        ASSERT_TRUE(stored == last || stored == last + 1) << "round " << round << ": " << stored << " after " << last;
        const std::optional<QStringList> list = store.getStringList(QStringLiteral("list"));
        ASSERT_TRUE(list && list->size() == 2 && list->at(1) == payload) << "round " << round;
        const int listed = list->at(0).toInt();
        EXPECT_TRUE(listed == stored || listed == stored + 1) << "round " << round;
        const double half = store.getDouble(QStringLiteral("half")).value_or(-1);
        EXPECT_TRUE(half == stored + 0.5 || half == stored + 1.5) << "round " << round;
        EXPECT_TRUE(store.getBool(QStringLiteral("odd")).has_value()) << "round " << round;
        for (int n = std::max(0, stored - slotCount + 1); n <= stored; ++n) {
            const int written = indexIn(store.getString(QStringLiteral("text%1").arg(n % slotCount)));
            ASSERT_TRUE(written == n || written == n + slotCount)
                << "round " << round << ": slot of " << n << " holds " << written;
        }
        next = stored + 1;
    }
}

// The library list is one long text rewritten whole: a writer killed at random moments of its
// rewrites leaves, every time, the list of its last reported write or of the one after it, read
// in full.
TEST_F(PreferencesCrashTest, AKilledLibraryRewriteLeavesTheLastListWhole)
{
    const auto listFor = [](int n) {
        QList<LocalSong> songs;
        const int count = 500 + (n % 4) * 700;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("w%1_%2").arg(n).arg(i);
            songs.append({id, QStringLiteral("Şarkı %1").arg(i), QStringLiteral("Cihaz"), QString(),
                QStringLiteral("/m/%1.mp3").arg(id)});
        }
        return songs;
    };
    std::mt19937 random(20261216);
    int next = 0;
    for (int round = 0; round < 8; ++round) {
        closeHomeStore(); // the child opens the store of its own
        const int acks = std::uniform_int_distribution<int>(1, 6)(random);
        const int micros = std::uniform_int_distribution<int>(0, 20000)(random);
        const int last = tavix::test::runKilledWriter(
            next, acks, micros, [&](int n) { homeSettings().records().saveLocalSongs(listFor(n)); });
        ASSERT_GE(last, next) << "round " << round;

        const QList<LocalSong> stored = homeSettings().records().getRawLocalSongs();
        ASSERT_TRUE(homeStore().movedAsidePath().isEmpty()) << "round " << round;
        ASSERT_FALSE(stored.isEmpty()) << "round " << round;
        const int written = stored.first().id.section(QLatin1Char('_'), 0, 0).mid(1).toInt();
        ASSERT_TRUE(written == last || written == last + 1)
            << "round " << round << ": " << written << " after " << last;
        EXPECT_EQ(stored, listFor(written)) << "round " << round;
        next = written + 1;
    }
}
