// Resident memory over many plays of songs with large covers: the real root view (the start-up
// body in a 1280 × 800 window, the player page open so the cover backdrop and palette draw too)
// plays each given file in turn for a moment. Prints the resident set after the first ten plays
// and then every 20, with the cover cache's byte total and budget, and the growth over the
// resident set before the first play, which should stay within the budget plus a constant.
// bench/cover_memory makes the files.
//
//     bench_cover_memory MS FILE...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

#include "BenchSupport.h"
#include "app/start/StartUp.h"
#include "app/root/TavixMusicApp.h"
#include "services/common/AppPaths.h"
#include "services/desktop/WindowChannel.h"
#include "services/media/CoverArt.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/net/Endpoints.h"
#include "services/playback/PlayerService.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/ProgramVersion.h"

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MS FILE...\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<QTemporaryDir> home = bench::privateHome();
    bench::sealOffPeers();
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    const int ms = QString::fromLocal8Bit(argv[1]).toInt();
    QStringList files;
    for (int i = 2; i < argc; ++i)
        files.append(QString::fromLocal8Bit(argv[i]));

    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    prefs.set(PrefKeys::onboardingDone, true);
    prefs.set(PrefKeys::lastSeenVersion, ProgramVersion::current());
    prefs.set(PrefKeys::visualizerOn, false);

    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));
    QElapsedTimer clock;
    clock.start();
    TavixMusicApp* root = nullptr;
    while (clock.elapsed() < 30000 && !(root && root->firstShown() && root->player())) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        root = container->findChild<TavixMusicApp*>();
    }
    if (!root || !root->player()) {
        std::fprintf(stderr, "cover_memory: the root view did not show\n");
        return 1;
    }
    root->openPlayer(false);
    pump(500);
    PictureCaches* caches = PictureScope::maybeOf(root);
    CoverArt* covers = caches ? &caches->covers() : nullptr;

    const long base = residentKiB();
    long peak = base;
    std::printf("before the first play: resident %7.1f MiB\n", base / 1024.0);
    for (int i = 0; i < files.size(); ++i) {
        Song song;
        song.id = QStringLiteral("local_bench_%1").arg(i);
        song.title = QStringLiteral("Bench %1").arg(i);
        song.artist = QStringLiteral("Tavix");
        song.streamUrl = files[i];
        song.downloadUrl = files[i];
        auto playing = root->player()->playSong(song, {song});
        pump(ms);
        const long rss = residentKiB();
        peak = std::max(peak, rss);
        if (i + 1 == 10 || (i + 1) % 20 == 0 || i + 1 == files.size())
            std::printf("after %3d plays: resident %7.1f MiB   covers cached %6.1f MiB of %5.1f MiB\n", i + 1,
                rss / 1024.0, covers ? covers->cachedBytes() / 1048576.0 : -1.0,
                covers ? covers->maxBytes() / 1048576.0 : -1.0);
        std::fflush(stdout);
    }
    const long last = residentKiB();
    std::printf("growth over %d plays: %.1f MiB at the end, %.1f MiB at the peak (cover budget %.1f MiB)\n",
        int(files.size()), (last - base) / 1024.0, (peak - base) / 1024.0,
        covers ? covers->maxBytes() / 1048576.0 : -1.0);
    delete container;
    startUp.release();
    return 0;
}
