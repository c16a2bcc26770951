/*
 * Plays a generated ten-second sine-wave file through the real player stack, with audio output set
 * to null, and sends seek commands to the bridge over HTTP. For each target it checks the position
 * in the seek's own answer. After a short pause it checks the position reported by /status.
 * Together these show that the answer reflects the seek and that playback carries on from there
 * instead of jumping back.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

#include "services/bridge/BridgeClient.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/engine/AudioEngine.h"
#include "services/locale/LocaleController.h"
#include "services/media/LyricsService.h"
#include "services/media/PictureCaches.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/FileSongs.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using tavix::test::await;
using tavix::test::spinUntil;

// A seek asked of the bridge, over the real player on libmpv's null output: the answer is the
// state after the seek, and the state stays there.
class BridgeSeekTest : public tavix::test::TempHomeTest {};

TEST_F(BridgeSeekTest, TheAnswerToASeekCarriesTheNewPosition)
{
    // Set before the audio engine below is created.
    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    const QString wav = homeFile(QStringLiteral("long.wav"));
    // 44100 * 10 samples at 44100 Hz make ten seconds; each sample is a 440 Hz sine with amplitude
    // 8000.
    ASSERT_TRUE(tavix::test::AudioFiles::writeWav(
        wav, 44100 * 10, [](int k) { return qint16(8000 * std::sin(2 * M_PI * 440 * k / 44100)); }));
    LoudnessService loudness{homeStore()};
    SongAudioHandler handler(AudioEngine().createPlayer());
    PlayerService service(homeSettings(), &handler, loudness);
    LocaleController locale(homeStore());
    LyricsService lyrics;
    MinecraftBridge bridge(&service, &locale, &lyrics, homeSettings(), homePictures().covers());
    const quint16 port = bridge.listen(0, {});
    ASSERT_NE(port, 0);

    const Song song = tavix::test::fileSong(QStringLiteral("long"), wav);
    await(service.playSong(song, {song}));
    // Waits until the player really plays and has passed 300 ms, so the seeks act on running
    // playback.
    ASSERT_TRUE(spinUntil([&] { return handler.player()->playing() && handler.player()->position() > 300ms; }));

    // Forward, then back, then forward again, all within the ten-second file.
    for (const qint64 target : {6000, 2000, 8500}) {
        SCOPED_TRACE(target);
        const BridgeAnswer a =
            exchange(port, requestText("POST", "/control?action=seek&ms=" + QByteArray::number(target)));
        ASSERT_EQ(a.status, 200);
        const qint64 answered = QJsonDocument::fromJson(a.body).object()[QStringLiteral("positionMs")].toInteger();
        // Allows 50 ms before the target and up to 500 ms after it, for playback that runs on
        // between the seek and the answer. A seek to 2000 accepts 1950 through 2499.
        EXPECT_GE(answered, target - 50);
        EXPECT_LT(answered, target + 500);
        // The position reported next does not go back to where the seek started.
        spinUntil([] { return false; }, 150);
        const qint64 then = QJsonDocument::fromJson(exchange(port, requestText("GET", "/status")).body)
                                .object()[QStringLiteral("positionMs")]
                                .toInteger();
        EXPECT_GE(then, target - 50);
        // The upper bound is wider, 800 ms, to cover the extra 150 ms of playback and the second
        // exchange.
        EXPECT_LT(then, target + 800);
    }
    service.dispose();
}
