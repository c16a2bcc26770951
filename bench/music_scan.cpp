// First scan and unchanged re-scan of a generated music folder, against a bare recursive walk
// of the same tree in the same run. Prints files per second and the ratio to the walk.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QCoroTask>
#include <cstdio>

#include "services/common/AppPaths.h"
#include "services/library/DownloadService.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"

namespace {

constexpr int fileCount = 10000;

template<typename T>
T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto body = [&]() -> QCoro::Task<> {
        result.emplace(co_await std::move(task));
        loop.quit();
    };
    auto running = body();
    if (!result)
        loop.exec();
    return std::move(*result);
}

qint64 bareWalk(const QString& root, int* files)
{
    QElapsedTimer t;
    t.start();
    int n = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    *files = n;
    return t.nsecsElapsed();
}

void report(const char* what, int files, qint64 ns, qint64 walkNs)
{
    std::printf("%-22s %8.1f ms %10.0f files/s   ratio to walk %6.2f\n", what, ns / 1e6, files / (ns / 1e9),
        double(ns) / double(walkNs));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qunsetenv("USERPROFILE");
    QCoreApplication app(argc, argv);
    AppPaths::applyIdentity();

    const QString music = home.path() + QStringLiteral("/Music");
    for (int i = 0; i < fileCount; ++i) {
        const QString dir = QStringLiteral("%1/Artist %2/Album %3").arg(music).arg(i % 100).arg(i % 7);
        QDir().mkpath(dir);
        QFile file(QStringLiteral("%1/Track %2.mp3").arg(dir).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::number(i));
    }
    SettingsService().setMusicDirectory(music);
    DownloadService::limits().syncWindowUs = 0; // every request walks

    int walked = 0;
    bareWalk(music, &walked); // warm the directory cache for every contestant alike
    const qint64 walkNs = bareWalk(music, &walked);
    DownloadService service;

    QElapsedTimer t;
    t.start();
    const int added = int(run(service.scanFolder()).size());
    const qint64 firstNs = t.nsecsElapsed();
    t.restart();
    const int again = int(run(service.scanFolder()).size());
    const qint64 rescanNs = t.nsecsElapsed();

    std::printf("files: %d walked, %d added by the first scan, %d by the re-scan\n", walked, added, again);
    report("bare walk (limit)", walked, walkNs, walkNs);
    report("first scan", walked, firstNs, walkNs);
    report("unchanged re-scan", walked, rescanNs, walkNs);
    PreferencesStore::resetShared();
    return added == fileCount && again == 0 ? 0 : 1;
}
