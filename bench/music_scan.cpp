// First scan and unchanged re-scan of a generated music folder, against a bare recursive walk
// of the same tree in the same run. Prints files per second and the ratio to the walk, in wall
// time and in the process's CPU time (steadier on a loaded machine); medians of five rounds,
// each starting from an empty library.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QCoroTask>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "BenchSupport.h"
#include "services/common/AppPaths.h"
#include "services/library/DownloadService.h"
#include "services/library/SyncChain.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"

namespace {

constexpr int fileCount = 10000;
constexpr int rounds = 5;

// Wall and CPU nanoseconds of one measured step.
struct Cost {
    qint64 wall = 0;
    qint64 cpu = 0;
};

qint64 cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

template <typename F>
Cost measure(F&& step)
{
    QElapsedTimer t;
    const qint64 cpu0 = cpuNow();
    t.start();
    step();
    return {t.nsecsElapsed(), cpuNow() - cpu0};
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using bench::run;

int bareWalk(const QString& root)
{
    int n = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

void report(const char* what, int files, const QList<Cost>& costs, const QList<Cost>& walks)
{
    QList<qint64> wall, cpu, wallRatio, cpuRatio;
    for (qsizetype i = 0; i < costs.size(); ++i) {
        wall.append(costs[i].wall);
        cpu.append(costs[i].cpu);
        // Ratios in thousandths, each against the walk of its own round.
        wallRatio.append(costs[i].wall * 1000 / std::max<qint64>(1, walks[i].wall));
        cpuRatio.append(costs[i].cpu * 1000 / std::max<qint64>(1, walks[i].cpu));
    }
    const qint64 ns = median(wall);
    std::printf("%-20s %7.1f ms %9.0f files/s  ratio to walk %6.2f   cpu %7.1f ms  cpu ratio %6.2f\n", what, ns / 1e6,
        files / (ns / 1e9), median(wallRatio) / 1000.0, median(cpu) / 1e6, median(cpuRatio) / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QTemporaryDir> home = bench::privateHome();
    qunsetenv("USERPROFILE");
    QCoreApplication app(argc, argv);
    AppPaths::applyIdentity();

    const QString music = home->path() + QStringLiteral("/Music");
    for (int i = 0; i < fileCount; ++i) {
        const QString dir = QStringLiteral("%1/Artist %2/Album %3").arg(music).arg(i % 100).arg(i % 7);
        QDir().mkpath(dir);
        QFile file(QStringLiteral("%1/Track %2.mp3").arg(dir).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::number(i));
    }
    bench::Settings held;
    const SettingsService settings = held.service();
    settings.setMusicDirectory(music);

    int walked = bareWalk(music); // warms the directory cache for every contestant alike
    SyncChain chain;
    DownloadService::Limits limits;
    limits.syncWindowUs = 0; // every request walks
    DownloadService service(chain, settings, limits);
    QList<Cost> walks, firsts, rescans;
    int added = 0;
    int again = 0;
    for (int round = 0; round < rounds; ++round) {
        settings.records().saveLocalSongs({});
        walks.append(measure([&] { walked = bareWalk(music); }));
        firsts.append(measure([&] { added = int(run(service.scanFolder()).size()); }));
        rescans.append(measure([&] { again = int(run(service.scanFolder()).size()); }));
        if (added != fileCount || again != 0)
            break;
    }

    std::printf("files: %d walked, %d added by the first scan, %d by the re-scan (medians of %d)\n", walked, added,
        again, int(firsts.size()));
    report("bare walk (limit)", walked, walks, walks);
    report("first scan", walked, firsts, walks);
    report("unchanged re-scan", walked, rescans, walks);
    return added == fileCount && again == 0 ? 0 : 1;
}
