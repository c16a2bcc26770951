// Start-up cost: from the entry's start-up body to the first painted frame of the navigation
// shell, against showing the empty root container alone in the same run. Offscreen, with the
// null audio output, on a returning user's home (first-run guide done) whose song list holds
// each of the given numbers of songs (0, 10,000 and 30,000 unless given), its files on disk.
//
//     bench_startup [COUNT...]

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "app/start/StartUp.h"
#include "models/library/LocalSong.h"
#include "screens/onboarding/Onboarding.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "services/updates/ProgramVersion.h"
#include "services/store/PreferencesStore.h"
#include "services/common/AppPaths.h"
#include "services/desktop/WindowChannel.h"

namespace {

// Notes the first paint of a widget with the given object name.
class PaintWatch : public QObject {
public:
    // Filters every object's events through the application, and only while the watch exists; the
    // destructor removes it.
    explicit PaintWatch(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    // Matches by object name, not by pointer, so the widget can be created after the watch. It
    // returns false so the paint still reaches the widget, and painted is never reset.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == m_name)
            painted = true;
        return false;
    }

private:
    QString m_name;
};

// Pumps events in slices of at most 5 ms until the paint is seen or 20 s pass; the result is the
// time since the clock started, so a timeout returns about 20,000 ms.
double waitForPaint(PaintWatch& watch, const QElapsedTimer& clock)
{
    while (!watch.painted && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.nsecsElapsed() / 1e6;
}

// The same 1280 × 800 root with an empty layout serves both measurements; the caller owns and
// deletes it.
QWidget* container()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("tavixRootView"));
    new QVBoxLayout(root);
    root->resize(1280, 800);
    return root;
}

double emptyContainer()
{
    PaintWatch watch(QStringLiteral("tavixRootView"));
    QElapsedTimer clock;
    clock.start();
    QWidget* root = container();
    root->show();
    const double ms = waitForPaint(watch, clock);
    delete root;
    return ms;
}

// A home of its own with `count` songs stored, each a link to one small file.
std::unique_ptr<QTemporaryDir> libraryHome(int count)
{
    // Points the environment at a fresh directory and writes one 5-byte file; each song path is a
    // hard link to it. Artist folders come from i % 100, so only the first 100 songs create them:
    // song 250 goes into "Artist 50", made for song 50.
    auto home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/.config")).toUtf8());
    const QString dir = home->path() + QStringLiteral("/library");
    QDir().mkpath(dir);
    const QString first = dir + QStringLiteral("/first.mp3");
    QFile file(first);
    if (file.open(QIODevice::WriteOnly))
        file.write("audio");
    file.close();
    QList<LocalSong> songs;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/Artist %2/Track %3.mp3").arg(dir).arg(i % 100).arg(i);
        if (i < 100)
            QDir().mkpath(QFileInfo(path).path());
        ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
        songs.append({QStringLiteral("local_%1").arg(i), QStringLiteral("Track %1").arg(i),
            QStringLiteral("Artist %1").arg(i % 100), QStringLiteral("Album %1").arg(i % 7), path});
    }
    // Opened only after the variables above point at this home. Marking onboarding done and the
    // current version as seen makes it a returning user's home.
    PreferencesStore store(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    store.set(PrefKeys::onboardingDone, true);
    store.set(PrefKeys::lastSeenVersion, ProgramVersion::current());
    SettingsService(store, changes).records().saveLocalSongs(songs);
    return home;
}

// Each libraryHome call leaves the variables at its own home, so every round sets them back to the
// one it measures.
void useHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
}

// The clock starts before the root is built, as in emptyContainer. It stops on the first paint of
// a widget named navigationShell, which is not the root's name. body holds the result of run until
// the paint is seen; the final processEvents runs what deleting and releasing queued before the
// next round.
double fullStart(WindowChannel& channel)
{
    PaintWatch watch(QStringLiteral("navigationShell"));
    QElapsedTimer clock;
    clock.start();
    QWidget* root = container();
    root->show();
    PreferencesStore store(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    StartUp startUp(channel, store, changes);
    auto body = startUp.run(QPointer<QWidget>(root));
    const double ms = waitForPaint(watch, clock);
    delete root;
    startUp.release();
    QApplication::processEvents();
    return ms;
}

// Takes a copy, so sorting leaves the caller's vector alone; values must not be empty. With 7
// values it takes index 3, the fourth smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is built, which is when the offscreen platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    std::vector<int> counts;
    // atoi gives 0 for text that is not a number, and negatives are clamped: "-5" and "abc" both
    // become 0.
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(0, std::atoi(argv[i])));
    if (counts.empty())
        counts = {0, 10000, 30000};
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    // Every library is built before any timing, so building it is never part of a round.
    for (int count : counts)
        homes.push_back(libraryHome(count));
    WindowChannel channel;

    constexpr int rounds = 7;
    std::vector<double> empty;
    std::vector<std::vector<double>> full(counts.size());
    // Each round times the empty container and then every count in turn, so a change in machine
    // load spreads across all of them before the medians are taken.
    for (int i = 0; i < rounds; ++i) {
        empty.push_back(emptyContainer());
        for (size_t c = 0; c < counts.size(); ++c) {
            useHome(*homes[c]);
            full[c].push_back(fullStart(channel));
        }
    }
    const double e = median(empty);
    std::printf("empty root container to first frame: %.1f ms (median of %d)\n", e, rounds);
    for (size_t c = 0; c < counts.size(); ++c) {
        const double f = median(full[c]);
        // When the empty time is 0 the ratio prints as 0 rather than dividing by zero.
        std::printf("%6d songs: start-up body to the shell's first frame: %.1f ms, %.2fx the empty container"
                    " (goal <= 1.3)\n",
            counts[c], f, e > 0 ? f / e : 0.0);
    }
    // The load average gives the times context. Its text ends in a newline, so the format adds
    // none, and it is skipped when the file cannot be opened.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average %s", load.readAll().constData());
    return 0;
}
