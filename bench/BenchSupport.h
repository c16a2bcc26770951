#pragma once
// What the benchmarks share: a private home, its settings, the main of the widget benchmarks, a coroutine
// run to its end, a step's time and the peak resident memory. Header only: every .cpp here is
// a program of its own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QCoroTask>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <sys/resource.h>

#include "screens/common/PageRoutes.h"
#include "services/common/AppPaths.h"
#include "services/store/SettingsService.h"

namespace bench {

// A page timed alone opens nothing.
class NoRoutes : public PageRoutes {
public:
    Completion open(const Route&) override
    {
        Completion nothing;
        nothing.resolve();
        return nothing;
    }
};

// Points HOME and the XDG data, config and cache folders into a new temporary folder, which lives as
// long as the returned object.
inline std::unique_ptr<QTemporaryDir> privateHome()
{
    auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home->path() + QStringLiteral("/cache")));
    return home;
}

// Every peer's address is a closed loopback port: nothing a benchmark starts may leave the
// machine. Set before the endpoints are read.
inline void sealOffPeers()
{
    for (const char* name : {"HOSTED_SERVICE", "MUSIC_SERVER", "LRCLIB", "SPOTIFY_WEB", "SPOTIFY_API",
             "SPOTIFY_ACCOUNTS", "YOUTUBE", "YOUTUBE_IMAGES", "WEB_SEARCH"})
        qputenv(QByteArray("TAVIX_ENDPOINT_") + name, "http://127.0.0.1:9");
}

// The container a host gives the app, shown at the window's size, for a start-up run in-process.
inline QWidget* showRootContainer()
{
    auto* container = new QWidget;
    container->setObjectName(QStringLiteral("tavixRootView"));
    new QVBoxLayout(container);
    container->layout()->setContentsMargins(0, 0, 0, 0);
    container->resize(1280, 800);
    container->show();
    return container;
}

// The preferences store of the home in force and a library change counter, for what a
// benchmark builds; made once the home is set.
struct Settings {
    PreferencesStore store{PreferencesStore::defaultFilePath()};
    LibraryChanges changes;
    SettingsService service() { return SettingsService(store, changes); }
};

// The main of a benchmark of widgets: a private home, the offscreen platform unless one is
// chosen, then every registered benchmark.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    const std::unique_ptr<QTemporaryDir> home = privateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs the task to its end in a local event loop and gives its result.
template <typename T>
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

inline double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

inline long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace bench
