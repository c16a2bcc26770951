#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/store/PreferencesStore.h"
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
        const QString value = store.getString(QStringLiteral("key%1").arg(i % 300)).value_or(QString());
        ASSERT_TRUE(value.startsWith(payload)) << i;
        const int written = value.mid(payload.size()).toInt();
        ASSERT_TRUE(written == i || written == i + 300) << i << " holds " << written;
    }
}
