// "Clear" in the queue sheet on a long queue: the player service over the real player (libmpv's
// null output) plays the middle song of COUNT queued songs (30,000 unless given; each a link to
// one generated WAV file) with the queue sheet open on an offscreen window; then the sheet's
// clear button is pressed. Prints one line:
//
//     <clear ms> <songs queued> <songs left> <plays on>
//
// clear ms: from the press until the queue holds the one song (the target is 100 ms); plays on:
// "yes" when that song is the current one and its time still moves a second later.
//
//     bench_queue_clear [COUNT]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>

#include "services/common/AppPaths.h"
#include "services/engine/AudioEngine.h"
#include "services/net/Endpoints.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/player/sheets/QueueSheet.h"

namespace {

// A mono 16-bit 44.1 kHz sine tone of `seconds`.
bool writeWav(const QString& path, int seconds)
{
    const int rate = 44100;
    const int count = rate * seconds;
    QByteArray data(count * 2, '\0');
    for (int k = 0; k < count; ++k) {
        const auto s = qint16(6000 * std::sin(2 * M_PI * 440 * k / rate));
        data[2 * k] = char(s & 0xff);
        data[2 * k + 1] = char((s >> 8) & 0xff);
    }
    const auto le = [](quint32 v, int bytes) {
        QByteArray out(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            out[i] = char((v >> (8 * i)) & 0xff);
        return out;
    };
    QByteArray wav = "RIFF" + le(quint32(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2)
        + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(quint32(data.size()), 4) + data;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    const int count = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 30000;

    const QString audio = home.filePath(QStringLiteral("tone.wav"));
    if (!writeWav(audio, 30)) {
        std::fprintf(stderr, "queue_clear: the tone could not be written\n");
        return 1;
    }
    QList<Song> queue;
    queue.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString link = home.filePath(QStringLiteral("song%1.wav").arg(i));
        QFile::link(audio, link);
        Song song;
        song.id = QStringLiteral("song%1").arg(i);
        song.title = song.id;
        song.streamUrl = link;
        queue.append(song);
    }

    PreferencesStore store(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    SettingsService settings(store, changes);
    SongAudioHandler handler(AudioEngine().createPlayer());
    LoudnessService loudness(settings.store());
    PlayerService player(settings, &handler, loudness);
    QWidget window;
    window.resize(1280, 800);
    auto* sheet = new QueueSheet(&player, &window);
    sheet->setGeometry(0, 240, 1280, 560);
    window.show();

    const Song chosen = queue.at(count / 2);
    auto starting = player.playSong(chosen, queue);
    if (!spinUntil(
            [&] { return handler.player()->playing() && handler.player()->position().count() > 200000; }, 60000)) {
        std::fprintf(stderr, "queue_clear: the song did not start\n");
        return 1;
    }
    spinUntil([] { return false; }, 500);

    QElapsedTimer clock;
    clock.start();
    sheet->clearButton()->click();
    const bool cleared = spinUntil([&] { return handler.queueLength() == 1; }, 600000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const auto at = handler.player()->position();
    spinUntil([] { return false; }, 1000);
    const bool playsOn = cleared && handler.songAt(0)->id == chosen.id && handler.currentIndex() == 0
        && player.currentSong() && player.currentSong()->id == chosen.id && handler.player()->playing()
        && handler.player()->position() > at;
    std::printf("%.1f %d %d %s\n", ms, count, handler.queueLength(), playsOn ? "yes" : "no");
    player.dispose();
    return 0;
}
