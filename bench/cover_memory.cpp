// Resident memory over many plays of songs with large covers: the real root view (the start-up
// body in a 1280 × 800 window, the player page open so the cover backdrop and palette draw too)
// plays each given file in turn for a moment. Prints the resident set after the first ten plays
// and then every 20, with the cover cache's byte total and budget, and the growth over the
// resident set before the first play, which should stay within the budget plus a constant.
// bench/cover_memory makes the files.
//
//     bench_cover_memory MS FILE...
//
// With "repeat PLAYS" first, the files are one queue with repeat "all" (the visualizer as a user
// has it) and the player moves on to the next song every MS (0: at the end of each song), PLAYS
// times in all, passing over the same songs again and again:
// the resident set after 25, 100 and each whole pass (its anonymous part as the mean over the
// last 20 songs), and that part's growth from the end of the first pass to the end, when every
// cover has been seen.
//
//     bench_cover_memory repeat PLAYS MS FILE...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <numeric>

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

// One "Name:  N kB" figure of /proc/self/status, in KiB (-1 when missing).
long statusKiB(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The resident set's anonymous part: what the program itself holds, which the system does not
// take back under memory pressure as it does the pages of mapped libraries and files.
long anonymousKiB()
{
    return statusKiB("RssAnon");
}

long residentKiB()
{
    return statusKiB("VmRSS");
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// What the C library's allocator has handed out and not yet been given back, in all its heaps.
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

Song songOf(const QString& file, int i)
{
    Song song;
    song.id = QStringLiteral("local_bench_%1").arg(i);
    song.title = QStringLiteral("Bench %1").arg(i);
    song.artist = QStringLiteral("Tavix");
    song.streamUrl = file;
    song.downloadUrl = file;
    return song;
}

// The queue of all files, repeat "all", the next song every `ms`.
void repeatPlays(TavixMusicApp& root, const CoverArt* covers, const QStringList& files, int plays, int ms)
{
    PlayerService& player = *root.parts().player();
    QList<Song> queue;
    for (int i = 0; i < files.size(); ++i)
        queue.append(songOf(files[i], i));
    for (int k = 0; k < 3 && player.repeat() != PlayRepeat::all; ++k) {
        auto cycling = player.cycleRepeat();
        pump(50);
    }
    auto starting = player.playSong(queue.first(), queue);
    pump(std::max(ms, 1000));
    const long base = anonymousKiB();
    long firstPass = base;
    std::printf("before the first play: anonymous resident %7.1f MiB, repeat %s\n", base / 1024.0,
        player.repeat() == PlayRepeat::all ? "all" : "not all");
    // A single reading catches whatever pictures are being decoded at that moment: each figure is
    // the mean of the last 20 songs' readings.
    QList<long> recent;
    for (int played = 1; played <= plays; ++played) {
        const long rss = residentKiB();
        recent.append(anonymousKiB());
        if (recent.size() > 20)
            recent.removeFirst();
        const long anonymous = std::accumulate(recent.begin(), recent.end(), 0L) / long(recent.size());
        if (played == 25 || played == 100 || played % files.size() == 0 || played == plays)
            std::printf("after %4d songs: resident %7.1f MiB, anonymous %7.1f MiB, file %6.1f MiB, shared %6.1f MiB"
                        "   covers cached %6.1f MiB of %5.1f MiB   heap in use %6.1f MiB   queue at %d\n",
                played, rss / 1024.0, anonymous / 1024.0, statusKiB("RssFile") / 1024.0, statusKiB("RssShmem") / 1024.0,
                covers ? covers->cachedBytes() / 1048576.0 : -1.0, covers ? covers->maxBytes() / 1048576.0 : -1.0,
                heapInUseMiB(), player.queueIndex());
        // With TAVIX_BENCH_TRIM set: how much of the resident set is free memory the allocator keeps.
        if (qEnvironmentVariableIsSet("TAVIX_BENCH_TRIM") && (played % files.size() == 0 || played == 100)) {
            malloc_trim(0);
            std::printf("          after handing free heap pages back: anonymous %7.1f MiB\n", anonymousKiB() / 1024.0);
        }
        std::fflush(stdout);
        if (played == files.size())
            firstPass = anonymous;
        if (played == plays)
            break;
        if (ms > 0) {
            auto moving = player.next();
            pump(ms);
            continue;
        }
        // The song ends and the queue moves on by itself.
        const int index = player.queueIndex();
        QElapsedTimer waited;
        waited.start();
        while (player.queueIndex() == index && waited.elapsed() < 20000)
            pump(5);
    }
    const long last = std::accumulate(recent.begin(), recent.end(), 0L) / long(recent.size());
    std::printf("growth of the anonymous resident set (means of 20 songs) from song %d to song %d: %.1f MiB (the first "
                "pass: %.1f MiB)\n",
        int(files.size()), plays, (last - firstPass) / 1024.0, (firstPass - base) / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    const bool repeat = argc > 1 && QByteArray(argv[1]) == "repeat";
    const int plays = repeat && argc > 2 ? std::atoi(argv[2]) : 0;
    const int first = repeat ? 3 : 1;
    if (argc < first + 2 || (repeat && plays < 1)) {
        std::fprintf(stderr, "usage: %s MS FILE... | repeat PLAYS MS FILE...\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<QTemporaryDir> home = bench::privateHome();
    bench::sealOffPeers();
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    const int ms = QString::fromLocal8Bit(argv[first]).toInt();
    QStringList files;
    for (int i = first + 1; i < argc; ++i)
        files.append(QString::fromLocal8Bit(argv[i]));

    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    prefs.set(PrefKeys::onboardingDone, true);
    prefs.set(PrefKeys::lastSeenVersion, ProgramVersion::current());
    if (!repeat)
        prefs.set(PrefKeys::visualizerOn, false);

    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));
    QElapsedTimer clock;
    clock.start();
    TavixMusicApp* root = nullptr;
    while (clock.elapsed() < 30000 && !(root && root->firstShown() && root->parts().player())) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        root = container->findChild<TavixMusicApp*>();
    }
    if (!root || !root->parts().player()) {
        std::fprintf(stderr, "cover_memory: the root view did not show\n");
        return 1;
    }
    root->openPlayer(false);
    pump(500);
    PictureCaches* caches = PictureScope::maybeOf(root);
    CoverArt* covers = caches ? &caches->covers() : nullptr;

    if (repeat) {
        repeatPlays(*root, covers, files, plays, ms);
        delete container;
        startUp.release();
        return 0;
    }
    const long base = residentKiB();
    long peak = base;
    std::printf("before the first play: resident %7.1f MiB\n", base / 1024.0);
    for (int i = 0; i < files.size(); ++i) {
        const Song song = songOf(files[i], i);
        auto playing = root->parts().player()->playSong(song, {song});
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
