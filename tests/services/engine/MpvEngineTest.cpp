#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "services/engine/AudioPlayer.h"
#include "services/engine/MpvEngine.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::spinUntil;

namespace {

// The reply of a finished request, or its error's text after "error: ".
QString outcome(const Completion& done)
{
    try {
        return done.await_resume().toString();
    } catch (const std::exception& e) {
        return QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
}

const QStringList volumeText{QStringLiteral("expand-text"), QStringLiteral("${volume}")};

} // namespace

class MpvEngineTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
    }
    void TearDown() override
    {
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
        TempHomeTest::TearDown();
    }
};

// Making the player never holds up the caller: requests made before it exists wait, and take
// effect in the order they were made.
TEST_F(MpvEngineTest, ThePlayerIsMadeOnAWorkerAndRequestsKeepTheirOrder)
{
    MpvEngine engine(1 << 20);
    engine.setProperty("volume", 40.0);
    const Completion first = engine.command(volumeText);
    EXPECT_FALSE(engine.isStarted());
    EXPECT_TRUE(engine.isStarting());
    engine.setProperty("volume", 70.0);
    const Completion second = engine.command(volumeText);
    ASSERT_TRUE(spinUntil([&] { return first.isDone() && second.isDone(); }, 20000));
    EXPECT_TRUE(engine.isStarted());
    EXPECT_EQ(outcome(first).toDouble(), 40.0) << outcome(first).toStdString();
    EXPECT_EQ(outcome(second).toDouble(), 70.0) << outcome(second).toStdString();
}

TEST_F(MpvEngineTest, APlayerThatCannotBeMadeFailsTheWaitingRequestsAndClosesTheEngine)
{
    // An output mpv refuses when it is named: a parameter it does not have.
    qputenv("TAVIX_AUDIO_OUTPUT", "null:no-such-parameter=1");
    MpvEngine engine(1 << 20);
    const Completion asked = engine.command(volumeText);
    ASSERT_TRUE(spinUntil([&] { return asked.isDone(); }, 20000));
    EXPECT_EQ(outcome(asked), QStringLiteral("error: mpv: unknown audio output null:no-such-parameter=1"));
    EXPECT_FALSE(engine.isOpen());
    EXPECT_EQ(outcome(engine.command(volumeText)).left(6), QStringLiteral("error:"));
}

TEST_F(MpvEngineTest, AnEngineClosedWhileItsPlayerIsMadeFailsWhatWaited)
{
    Completion asked;
    {
        MpvEngine engine(1 << 20);
        asked = engine.command(volumeText);
    }
    ASSERT_TRUE(spinUntil([&] { return asked.isDone(); }, 20000));
    EXPECT_EQ(outcome(asked), QStringLiteral("error: the player is closed"));
    // The worker's player is taken down where it is finished; nothing resumes into the engine.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
