// Plays one file in the real root view (the start-up body fills a 1280 × 800 window with the
// navigation shell and its player bar; the visualizer is off) for the given number of seconds.
// With "player" the player page is opened over it once the song plays ("player-minimized": and
// the window is minimised a moment later). bench/playback_cpu runs
// it beside mpv on the same file and compares the processes' CPU time.
// TAVIX_BENCH_PAINTS=1 prints the CPU time after the first 1.5 s and the paint events by widget
// class in that time, the busiest first. TAVIX_BENCH_QUALITY=high runs on the high tier.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "BenchSupport.h"
#include "app/start/StartUp.h"
#include "app/root/TavixMusicApp.h"
#include "screens/onboarding/Onboarding.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/common/AppPaths.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/WindowChannel.h"
#include "services/net/Endpoints.h"
#include "services/playback/PlayerService.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/ProgramVersion.h"

namespace {

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class PaintCensus : public QObject {
public:
    PaintCensus() : m_cpu(cpuSeconds()), m_uiCpu(cpuSeconds(CLOCK_THREAD_CPUTIME_ID))
    {
        qApp->installEventFilter(this);
    }
    ~PaintCensus() override { qApp->removeEventFilter(this); }

    void print(double seconds) const
    {
        QList<std::pair<int, QString>> rows;
        for (auto it = m_counts.begin(); it != m_counts.end(); ++it)
            rows.append({it.value(), it.key()});
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("cpu %.2f s over %.1f s, %.2f s of it on the UI thread\n", cpuSeconds() - m_cpu, seconds,
            cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - m_uiCpu);
        for (const auto& [count, name] : rows)
            std::printf("%8.1f paints/s  %s\n", count / seconds, name.toUtf8().constData());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ')
                + watched->objectName()];
        return false;
    }

private:
    double m_cpu;
    double m_uiCpu;
    QHash<QString, int> m_counts;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE SECONDS [player|player-minimized]\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<QTemporaryDir> home = bench::privateHome();
    bench::sealOffPeers();
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    const QString file = QString::fromLocal8Bit(argv[1]);
    const double seconds = QString::fromLocal8Bit(argv[2]).toDouble();
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool playerPage = mode.startsWith(QStringLiteral("player"));
    const bool minimized = mode.endsWith(QStringLiteral("minimized"));

    // A returning user: no first-run dialogs, the visualizer off.
    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    prefs.set(PrefKeys::onboardingDone, true);
    prefs.set(PrefKeys::lastSeenVersion, ProgramVersion::current());
    prefs.set(PrefKeys::visualizerOn, false);

    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));

    std::unique_ptr<PaintCensus> census;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        auto* root = container->findChild<TavixMusicApp*>();
        if (!root || !root->firstShown() || !root->parts().player())
            return;
        poll.stop();
        if (qEnvironmentVariable("TAVIX_BENCH_QUALITY") == QStringLiteral("high"))
            root->parts().performance().setQuality(PerfQuality::high);
        Song song;
        song.id = QStringLiteral("local_bench");
        song.title = QStringLiteral("Bench tone");
        song.artist = QStringLiteral("Tavix");
        song.streamUrl = file;
        song.downloadUrl = file;
        auto playing = root->parts().player()->playSong(song, {song});
        if (playerPage)
            QTimer::singleShot(500, root, [root] { root->openPlayer(false); });
        if (minimized)
            QTimer::singleShot(1000, container, [container] { container->showMinimized(); });
        if (qEnvironmentVariableIntValue("TAVIX_BENCH_PAINTS"))
            QTimer::singleShot(1500, &app, [&] {
                census = std::make_unique<PaintCensus>();
                clock.restart();
            });
    });
    poll.start();
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    const int rc = app.exec();
    if (census)
        census->print(clock.elapsed() / 1000.0);
    delete container;
    startUp.release();
    return rc;
}
