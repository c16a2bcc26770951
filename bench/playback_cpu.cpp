// Plays one file through the player layer (SongAudioHandler over libmpv, the position feed at
// its usual rate) with a window shown, for the given number of seconds. bench/playback_cpu runs
// it beside mpv on the same file and compares the processes' CPU time.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QCoroTask>
#include <cstdio>

#include "services/engine/AudioEngine.h"
#include "services/playback/SongAudioHandler.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE SECONDS\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    AudioEngine::initialize();
    QLabel window(QStringLiteral("playing"));
    window.resize(1280, 720);
    window.show();

    SongAudioHandler handler;
    Song song;
    song.id = QStringLiteral("bench");
    song.title = QStringLiteral("bench");
    song.streamUrl = QString::fromLocal8Bit(argv[1]);
    qint64 positions = 0;
    QObject::connect(handler.player(), &AudioPlayer::positionChanged, &app, [&] { ++positions; });
    auto loading = handler.load({ song }, 0);
    QTimer::singleShot(int(QString::fromLocal8Bit(argv[2]).toDouble() * 1000), &app, &QApplication::quit);
    const int rc = app.exec();
    std::printf("position updates: %lld, error: %s\n", static_cast<long long>(positions),
        handler.error().value_or(QStringLiteral("none")).toUtf8().constData());
    return rc;
}
