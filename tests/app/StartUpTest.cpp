/*
 * Drives the app's start-up against a temporary home and checks the root widget it builds. The
 * fixture owns a window channel, a StartUp over the home's store and change feed, and a container
 * widget that the start-up fills. After each run the container must be deleted before the start-up
 * is released.
 */
#include <QFile>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/start/StartUp.h"
#include "app/root/TavixMusicApp.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/WindowChannel.h"
#include "services/engine/AudioEngine.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::await;

namespace {

class StartUpTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
    }
    void TearDown() override
    {
        // The container goes first, and with it the root that points at the start-up's handler,
        // theme and equalizer. The event loop then spins for a bounded time so queued work runs
        // before the start-up releases those objects.
        delete container.data();
        tavix::test::spinUntil([] { return false; }, 20);
        startUp.release();
        tavix::test::resetImageCacheLimit();
        TempHomeTest::TearDown();
    }
    WindowChannel channel;
    StartUp startUp{channel, homeStore(), homeChanges()};
    QPointer<QWidget> container = new QWidget;
};

TEST_F(StartUpTest, BodyShowsTheRootWithTheBufferOfTheMemoryBudget)
{
    struct Case {
        qint64 ramMb;
        qint64 buffer;
    };
    // 256 MB of RAM gives the small buffer and 512 MB the large one. Each round tears down the
    // previous start-up and runs again with the new preference.
    for (const Case c : {Case{256, AudioEngine::smallBufferBytes}, Case{512, AudioEngine::largeBufferBytes}}) {
        SCOPED_TRACE(c.ramMb);
        homeStore().set(PrefKeys::perfRamMb, c.ramMb);
        delete container.data();
        startUp.release();
        container = new QWidget;
        await(startUp.run(container));
        ASSERT_TRUE(startUp.engine());
        EXPECT_EQ(startUp.engine()->bufferSize(), c.buffer);
        auto* root = container->findChild<TavixMusicApp*>();
        ASSERT_TRUE(root);
        EXPECT_EQ(&root->parts().handler(), startUp.handler());
        EXPECT_EQ(&root->parts().theme(), startUp.theme());
        EXPECT_EQ(&root->parts().equalizer(), startUp.equalizer());
    }
    // Nothing has played: the audio engine's library is not loaded yet.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    // On Linux every library mapped into the process is listed in this file.
    EXPECT_FALSE(maps.readAll().contains("libmpv"));
}

} // namespace
