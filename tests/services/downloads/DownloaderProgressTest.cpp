#include <QObject>
#include <gtest/gtest.h>

#include "services/downloads/DownloaderProgress.h"

namespace {

class DownloaderProgressTest : public ::testing::Test {
protected:
    void SetUp() override { DownloaderProgress::reset(); }
    void TearDown() override { DownloaderProgress::reset(); }
};

} // namespace

TEST_F(DownloaderProgressTest, StartsIdleAndDropsTheFractionWhenNotBusy)
{
    EXPECT_EQ(DownloaderProgress::status(), DownloaderStatus());
    DownloaderProgress::update(false, 0.5);
    EXPECT_EQ(DownloaderProgress::status(), (DownloaderStatus { false, std::nullopt }));
    DownloaderProgress::update(true, 0.5);
    EXPECT_EQ(DownloaderProgress::status(), (DownloaderStatus { true, 0.5 }));
}

TEST_F(DownloaderProgressTest, NotifiesOnlyWhenThePairChanges)
{
    int notified = 0;
    QObject context;
    QObject::connect(&DownloaderProgress::instance(), &DownloaderProgress::changed, &context, [&] { ++notified; });
    DownloaderProgress::update(true, std::nullopt);
    DownloaderProgress::update(true, std::nullopt);
    EXPECT_EQ(notified, 1);
    DownloaderProgress::update(true, 0.25);
    DownloaderProgress::update(true, 0.25);
    EXPECT_EQ(notified, 2);
    // Idle with a fraction is idle without one: no change.
    DownloaderProgress::update(false, std::nullopt);
    DownloaderProgress::update(false, 0.7);
    EXPECT_EQ(notified, 3);
}

TEST_F(DownloaderProgressTest, AReaderJoiningMidDownloadSeesTheCurrentPairAtOnce)
{
    DownloaderProgress::update(true, 0.4);
    QList<DownloaderStatus> seen;
    {
        QObject reader;
        DownloaderProgress::listen(&reader, [&](DownloaderStatus s) { seen.append(s); });
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen.first(), (DownloaderStatus { true, 0.4 }));
        DownloaderProgress::update(true, 0.6);
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen.last(), (DownloaderStatus { true, 0.6 }));
    }
    // A gone reader hears nothing more.
    DownloaderProgress::update(false, std::nullopt);
    EXPECT_EQ(seen.size(), 2);
}
