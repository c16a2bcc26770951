// The helper of bench/large_library, in two modes.
//
//     bench_large_library make DIR COUNT
//
// writes COUNT small files as DIR/Artist a/Album b/Track i.mp3 (the scan names songs by their
// files; their tags are read only when a song is played or edited).
//
//     bench_large_library start COUNT
//
// opens the real root view over the home in HOME and waits until Home lists COUNT songs, no
// scan running; prints "<ms> <CPU ms> <first songs ms>" (the process's CPU time; when Home first
// listed any song, during a first scan the first batch the scan stored): under callgrind, the
// instructions of a start up to a complete Home.
//
//     bench_large_library scroll
//
// opens the real root view (the start-up body in a 1280 × 800 window) over the home in HOME,
// whose library is already scanned, waits until the Library tab lists every stored song, then
// presses Page Down 40 times (one press every 100 ms) and turns the mouse wheel for 5 s (one
// notch every 40 ms) over its song list. Prints one line:
//
//     <songs listed> <Page Down % of a core> <wheel % of a core> <longest gap between frames, ms>
//
// The CPU is the whole process's over each phase; a frame is a flush of the window.
//
//     bench_large_library stalls COUNT
//
// a second start in-process over the home in HOME, whose library is already scanned: opens the
// real root view and runs until Home lists COUNT songs and 3 s more, while a 2 ms timer notes
// how long the event loop was held between its ticks. Prints
//
//     <Home complete ms> <longest hold once the root view shows, ms> <longest hold of the whole start, ms>
//
// With TAVIX_BENCH_TRACE set, stalls also writes each hold over 50 ms and when it ended to stderr
// (to find it in a profile of the same run).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "BenchSupport.h"
#include "app/start/StartUp.h"
#include "app/root/TavixMusicApp.h"
#include "screens/home/HomeScreen.h"
#include "services/common/AppPaths.h"
#include "services/desktop/WindowChannel.h"
#include "services/net/Endpoints.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "widgets/library/RecyclingList.h"

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int make(const QString& dir, int count)
{
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 7; ++b)
            QDir().mkpath(QStringLiteral("%1/Artist %2/Album %3").arg(dir).arg(a).arg(b));
    }
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/Artist %2/Album %3/Track %4.mp3").arg(dir).arg(i % 100).arg(i % 7).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QByteArray::number(i));
    }
    return 0;
}

// Notes the times of the window's frames (its backing store flushes).
class FrameClock : public QObject {
public:
    FrameClock(QWidget* window, const QElapsedTimer& clock) : m_window(window), m_clock(clock)
    {
        window->installEventFilter(this);
    }
    QList<qint64> frames; // ns on the clock

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest)
            frames.append(m_clock.nsecsElapsed());
        return false;
    }

private:
    QWidget* m_window;
    const QElapsedTimer& m_clock;
};

// Runs the event loop for `ms`, sleeping while nothing happens.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

int start(int argc, char** argv, int count)
{
    bench::sealOffPeers();
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));
    bool complete = false;
    qint64 firstSongs = -1;
    while (!complete && clock.elapsed() < 600000) {
        pump(5);
        const HomeScreen* home = container->findChild<HomeScreen*>();
        if (firstSongs < 0 && home && !home->library().isEmpty())
            firstSongs = clock.elapsed();
        complete = home && !home->loading() && !home->scanning() && home->library().size() >= count;
    }
    std::printf("%.0f %.0f %lld\n", clock.nsecsElapsed() / 1e6, (cpuSeconds() - cpu) * 1000, qint64(firstSongs));
    delete container;
    startUp.release();
    return complete ? 0 : 1;
}

int scroll(int argc, char** argv)
{
    bench::sealOffPeers();
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    const int stored = int(SettingsService(prefs, changes).records().getLocalSongsUnique().size());

    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));

    QElapsedTimer clock;
    clock.start();
    TavixMusicApp* root = nullptr;
    while (clock.elapsed() < 30000 && !(root && root->firstShown())) {
        pump(10);
        root = container->findChild<TavixMusicApp*>();
    }
    if (!root) {
        std::fprintf(stderr, "large_library: the root view did not show\n");
        return 1;
    }
    // The Library tab, wherever the navigation puts it (its pages fade in).
    for (int tab : {3, 0, 1, 2, 4}) {
        root->goToTab(tab);
        pump(1000);
        const QWidget* library = container->findChild<QWidget*>(QStringLiteral("libraryTab"));
        if (library && library->isVisible())
            break;
    }
    RecyclingList* list = nullptr;
    while (clock.elapsed() < 90000) {
        pump(50);
        for (RecyclingList* l : container->findChildren<RecyclingList*>(QStringLiteral("songList"))) {
            if (l->isVisible() && l->count() >= stored)
                list = l;
        }
        if (list)
            break;
    }
    if (!list) {
        for (RecyclingList* l : container->findChildren<RecyclingList*>(QStringLiteral("songList")))
            std::fprintf(
                stderr, "large_library: a song list, %s, of %d\n", l->isVisible() ? "shown" : "hidden", l->count());
        std::fprintf(stderr, "large_library: the Library tab did not list the %d songs\n", stored);
        return 1;
    }
    list->setFocus();
    pump(1500); // the tab's entrance settles

    double cpu = cpuSeconds();
    qint64 wall = clock.nsecsElapsed();
    for (int i = 0; i < 40; ++i) {
        QApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
        QApplication::postEvent(list, new QKeyEvent(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier));
        pump(100);
    }
    const double pageDown = (cpuSeconds() - cpu) / ((clock.nsecsElapsed() - wall) / 1e9);

    list->verticalScrollBar()->setValue(0);
    pump(500);
    FrameClock frames(container->window(), clock);
    cpu = cpuSeconds();
    wall = clock.nsecsElapsed();
    const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
    QTimer notch;
    notch.setTimerType(Qt::PreciseTimer);
    notch.setInterval(40);
    QObject::connect(&notch, &QTimer::timeout, list, [list, at] {
        QApplication::postEvent(list->viewport(),
            new QWheelEvent(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false));
    });
    notch.start();
    pump(5000);
    notch.stop();
    const qint64 end = clock.nsecsElapsed();
    const double wheelCpu = (cpuSeconds() - cpu) / ((end - wall) / 1e9);
    qint64 gap = 0;
    qint64 last = wall;
    for (qint64 t : frames.frames) {
        gap = std::max(gap, t - last);
        last = t;
    }
    gap = std::max(gap, end - last);
    std::printf("%d %.1f %.1f %.1f\n", list->count(), pageDown * 100, wheelCpu * 100, gap / 1e6);
    delete container;
    startUp.release();
    return 0;
}

// The longest time the event loop was held between two ticks of a 2 ms timer.
class HoldClock : public QObject {
public:
    explicit HoldClock(const QElapsedTimer& clock, bool traced = false) : m_clock(clock), m_last(clock.nsecsElapsed())
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(2);
        connect(&m_tick, &QTimer::timeout, this, [this, traced] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 hold = now - m_last - 2000000;
            if (traced && hold > 50000000)
                std::fprintf(stderr, "hold of %.0f ms ending %.0f ms after the start\n", hold / 1e6, now / 1e6);
            longest = std::max(longest, hold);
            m_last = now;
        });
        m_tick.start();
    }
    qint64 longest = 0; // ns

private:
    const QElapsedTimer& m_clock;
    qint64 m_last;
    QTimer m_tick;
};

int stalls(int argc, char** argv, int count)
{
    bench::sealOffPeers();
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();
    QElapsedTimer clock;
    clock.start();
    HoldClock whole(clock, qEnvironmentVariableIsSet("TAVIX_BENCH_TRACE"));
    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));
    std::optional<HoldClock> shown;
    qint64 complete = -1;
    while (clock.elapsed() < 120000 && (complete < 0 || clock.elapsed() < complete + 3000)) {
        pump(5);
        const auto* root = container->findChild<TavixMusicApp*>();
        if (!shown && root && root->firstShown())
            shown.emplace(clock);
        const HomeScreen* home = container->findChild<HomeScreen*>();
        if (complete < 0 && home && !home->loading() && !home->scanning() && home->library().size() >= count)
            complete = clock.elapsed();
    }
    std::printf("%lld %.1f %.1f\n", complete, shown ? shown->longest / 1e6 : -1.0, whole.longest / 1e6);
    delete container;
    startUp.release();
    return complete >= 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QStringLiteral("make") && argc == 4)
        return make(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    if (mode == QStringLiteral("start") && argc == 3)
        return start(argc, argv, QString::fromLocal8Bit(argv[2]).toInt());
    if (mode == QStringLiteral("scroll"))
        return scroll(argc, argv);
    if (mode == QStringLiteral("stalls") && argc == 3)
        return stalls(argc, argv, QString::fromLocal8Bit(argv[2]).toInt());
    std::fprintf(stderr, "usage: %s make DIR COUNT | start COUNT | scroll | stalls COUNT\n", argv[0]);
    return 2;
}
