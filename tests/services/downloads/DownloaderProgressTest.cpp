/*
 * Checks DownloaderProgress, which holds a busy flag and an optional fraction. The fraction is
 * kept only while busy, `changed` fires only when the stored pair really differs, and `listen`
 * hands a new reader the current pair at once, then each later change, until the reader object is
 * destroyed.
 */
#include <QObject>
#include <gtest/gtest.h>

#include "services/downloads/DownloaderProgress.h"

namespace {

class DownloaderProgressTest : public ::testing::Test {
protected:
    DownloaderProgress progress;
};

} // namespace

TEST_F(DownloaderProgressTest, StartsIdleAndDropsTheFractionWhenNotBusy)
{
    EXPECT_EQ(progress.status(), DownloaderStatus());
    progress.update(false, 0.5);
    // Not busy, so the 0.5 is discarded and the stored pair is {false, nullopt}.
    EXPECT_EQ(progress.status(), (DownloaderStatus{false, std::nullopt}));
    progress.update(true, 0.5);
    EXPECT_EQ(progress.status(), (DownloaderStatus{true, 0.5}));
}

TEST_F(DownloaderProgressTest, NotifiesOnlyWhenThePairChanges)
{
    int notified = 0;
    // `context` bounds the connection's lifetime; the lambda captures `notified` by reference, so
    // the context must not outlive this scope.
    QObject context;
    QObject::connect(&progress, &DownloaderProgress::changed, &context, [&] { ++notified; });
    progress.update(true, std::nullopt);
    progress.update(true, std::nullopt);
    EXPECT_EQ(notified, 1);
    progress.update(true, 0.25);
    progress.update(true, 0.25);
    EXPECT_EQ(notified, 2);
    // Idle with a fraction is idle without one: no change.
    progress.update(false, std::nullopt);
    // Stored as {false, nullopt}, the same as before, so the count stays at 3.
    progress.update(false, 0.7);
    EXPECT_EQ(notified, 3);
}

TEST_F(DownloaderProgressTest, AReaderJoiningMidDownloadSeesTheCurrentPairAtOnce)
{
    progress.update(true, 0.4);
    QList<DownloaderStatus> seen;
    {
        // The reader lives only inside this block; once it is destroyed, `listen` stops delivering
        // to it.
        QObject reader;
        progress.listen(&reader, [&](DownloaderStatus s) { seen.append(s); });
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen.first(), (DownloaderStatus{true, 0.4}));
        progress.update(true, 0.6);
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen.last(), (DownloaderStatus{true, 0.6}));
    }
    // A gone reader hears nothing more.
    progress.update(false, std::nullopt);
    EXPECT_EQ(seen.size(), 2);
}
