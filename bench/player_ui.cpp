// What the player's views add to playback: a song plays through the real player (libmpv's null
// output) for N seconds (60 unless given) once without views and once with the player screen
// (wide, lyrics beside the cover, no visualizer) and the player bar on an offscreen window.
// Reports the process CPU time of both runs, their ratio and the share of one core the views
// add; and the lyrics pane's repaints on position ticks within a line (the goal is 0).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "screens/player/PlayerScreen.h"
#include "services/common/AppPaths.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/desktop/VisualizerService.h"
#include "services/desktop/WindowChannel.h"
#include "services/engine/AudioEngine.h"
#include "services/media/LyricsService.h"
#include "services/net/Endpoints.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/SettingsService.h"
#include "widgets/player/lyrics/LyricsView.h"
#include "widgets/player/bar/PlayerBar.h"

namespace {

// Process CPU time counts every thread, so the engine's decoding and output threads are included
// along with the UI thread.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs ffmpeg's synthetic sine source into the given path, overwriting it; returns false if ffmpeg
// does not finish within 60 s or exits non-zero.
bool writeTone(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-y"),
            path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Writes one timed line every 3 s as minutes and seconds: s = 75 gives "[01:15.00]Line at 75
// seconds". If the sidecar cannot be opened, the song simply has no lyrics.
void writeLyrics(const QString& audio, int seconds)
{
    QFile sidecar(LyricsService::sidecarPath(audio));
    if (!sidecar.open(QIODevice::WriteOnly))
        return;
    for (int s = 0; s < seconds; s += 3)
        sidecar.write(QStringLiteral("[%1:%2.00]Line at %3 seconds\n")
                          .arg(s / 60, 2, 10, QLatin1Char('0'))
                          .arg(s % 60, 2, 10, QLatin1Char('0'))
                          .arg(s)
                          .toUtf8());
}

// ticks counts progress signals; quietTicks counts ticks where both this tick and the one before
// were quiet; quietPaints counts the lyrics view's paints between those tick pairs.
struct Run {
    double cpu = 0;
    double wall = 0;
    int ticks = 0;
    int quietTicks = 0;
    int quietPaints = 0;
};

// Builds a fresh set of services on every call, so the two runs share no state except the
// preferences file. Without views, lyrics stays null and only ticks are counted.
Run play(const Song& song, int seconds, bool views)
{
    PreferencesStore store(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    SettingsService settings(store, changes);
    SongAudioHandler handler(AudioEngine().createPlayer());
    LoudnessService loudness(settings.store());
    PlayerService player(settings, &handler, loudness);
    EqualizerService equalizer(settings.store());
    WindowChannel channel;
    PictureCaches pictures;
    PictureScope pictureScope(pictures, nullptr);
    PerformanceService performance{channel, settings.store(), pictures.covers()};
    VisualizerService visualizer{channel, settings.store()};
    LyricsService lyricsService;
    std::unique_ptr<QWidget> window;
    LyricsView* lyrics = nullptr;
    if (views) {
        window = std::make_unique<QWidget>();
        window->resize(1280, 880);
        auto* screen = new PlayerScreen(
            &player, &settings, &equalizer, performance, visualizer, &lyricsService, false, window.get());
        // The screen takes the top 790 px of the 880 px window, and the bar sits directly below
        // it.
        screen->setGeometry(0, 0, 1280, 790);
        auto* bar = new PlayerBar(
            &player, &equalizer, &settings, performance, [](bool) {}, [] {}, window.get());
        bar->setGeometry(0, 790, 1280, bar->height());
        window->show();
        lyrics = screen->wideLyrics();
    }
    Run run;
    // Unless currentIndex reports -3, the first tick counts as a line change and sets changedAt.
    int lastIndex = -3;
    qint64 changedAt = 0;
    int lastPaints = 0;
    bool lastQuiet = false;
    QElapsedTimer clock;
    QObject::connect(&player, &PlayerService::progress, &player, [&] {
        ++run.ticks;
        if (!lyrics)
            return;
        const int index = lyrics->currentIndex();
        if (index != lastIndex) {
            lastIndex = index;
            changedAt = clock.elapsed();
        }
        // Within a line, after its scroll and colour change have ended.
        const bool quiet = clock.elapsed() - changedAt > 800;
        // Only a tick pair that is quiet at both ends is counted, so the paint difference covers
        // one interval that lies entirely within a line.
        if (quiet && lastQuiet) {
            ++run.quietTicks;
            run.quietPaints += lyrics->paintCount() - lastPaints;
        }
        lastQuiet = quiet;
        // Updated on every tick, so each difference covers exactly one tick interval.
        lastPaints = lyrics->paintCount();
    });
    auto starting = player.playSong(song, {song});
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    // CPU time and the clock start only after setup, so building the services and views is
    // excluded from both runs.
    const double cpuBefore = cpuSeconds();
    clock.start();
    loop.exec();
    run.cpu = cpuSeconds() - cpuBefore;
    run.wall = double(clock.elapsed()) / 1000;
    // The views are destroyed while the player they hold still exists; only then are the player
    // and equalizer disposed.
    window.reset();
    player.dispose();
    equalizer.dispose();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    // The environment is pointed at a temporary home before QApplication is created, so every path
    // the services resolve lands there.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    // Lyrics come from the sidecar; nothing may ask the real database.
    qputenv("TAVIX_ENDPOINT_LRCLIB", "http://127.0.0.1:9");
    // The views render offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    // Any value below 5 is raised to 5, and so is a non-numeric argument, which toInt turns into
    // 0.
    const int seconds = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 60;

    const QString audio = home.filePath(QStringLiteral("tone.wav"));
    // The tone runs 5 s longer than the measurement, so playback is still going when the loop
    // quits.
    if (!writeTone(audio, seconds + 5)) {
        std::fprintf(stderr, "player_ui: ffmpeg could not write the tone\n");
        return 1;
    }
    writeLyrics(audio, seconds + 5);
    Song song;
    song.id = QStringLiteral("local_bench");
    song.title = QStringLiteral("Bench tone");
    song.artist = QStringLiteral("Tavix");
    song.streamUrl = audio;
    song.downloadUrl = audio;

    // The runs are sequential, the bare one first, over the same song and the same home.
    const Run bare = play(song, seconds, false);
    const Run shown = play(song, seconds, true);
    std::printf("playback only:      cpu %.2f s over %.1f s (%d ticks)\n", bare.cpu, bare.wall, bare.ticks);
    std::printf("with screen + bar:  cpu %.2f s over %.1f s (%d ticks)\n", shown.cpu, shown.wall, shown.ticks);
    // Printed as 0 when the bare run measured no CPU, to avoid dividing by zero.
    std::printf("cpu ratio:          %.2f\n", bare.cpu > 0 ? shown.cpu / bare.cpu : 0.0);
    // Extra CPU divided by wall time: 3.0 s against 1.8 s over 60 s adds 2.00 % of one core.
    std::printf("core share added:   %.2f %%\n", 100.0 * (shown.cpu - bare.cpu) / std::max(1e-9, shown.wall));
    std::printf("lyrics repaints on %d ticks within a line: %d (goal 0)\n", shown.quietTicks, shown.quietPaints);
    return 0;
}
