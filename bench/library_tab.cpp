// The Library tab over 10,000 songs: its first show (load, layout and one offscreen paint)
// against a bare QListView over a QStringListModel of the same titles, and one keystroke of the
// search (filterAndSortSongs) against a bare lower-case-and-contains loop. Each benchmark
// reports both times and their ratio from the same run.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "screens/library/DownloadsScreen.h"
#include "screens/library/LibrarySort.h"
#include "services/common/AppPaths.h"
#include "services/store/SettingsService.h"

namespace {

constexpr int songCount = 10000;
// Titles combine two of these words and the index: for i = 23, words[3] and words[2] give "Blue
// Night 23"; "Queen Live" starts every title with i % 100 == 10, which is 100 of the 10,000.
const QStringList words = {QStringLiteral("Queen"), QStringLiteral("Live"), QStringLiteral("Night"),
    QStringLiteral("Blue"), QStringLiteral("Drive"), QStringLiteral("Gold"), QStringLiteral("River"),
    QStringLiteral("Echo"), QStringLiteral("Star"), QStringLiteral("Rain")};

// Builds the same 10,000 songs on each call: ids local_0…local_9999, 300 distinct artists, 900
// distinct albums, and a path under the home's Music folder.
QList<LocalSong> library()
{
    QList<LocalSong> songs;
    songs.reserve(songCount);
    for (int i = 0; i < songCount; ++i) {
        const QString n = QString::number(i);
        songs.append(LocalSong{QStringLiteral("local_") + n,
            words[i % 10] + QLatin1Char(' ') + words[(i / 10) % 10] + QLatin1Char(' ') + n,
            QStringLiteral("Artist ") + QString::number(i % 300), QStringLiteral("Album ") + QString::number(i % 900),
            QDir::homePath() + QStringLiteral("/Music/") + n + QStringLiteral(".mp3")});
    }
    return songs;
}

using bench::msSince;

void firstShow(benchmark::State& state)
{
    const QList<LocalSong> songs = library();
    // The songs are stored through the held settings so that the DownloadsScreen built below loads
    // them itself, as it would on a real start.
    bench::Settings held;
    held.service().records().saveLocalSongs(songs);
    QStringList titles;
    for (const LocalSong& s : songs)
        titles.append(s.title);
    bench::NoRoutes routes;
    double tabMs = 0;
    double listMs = 0;
    // One frame is allocated outside the loop, so neither contestant's time includes allocating
    // the image it renders into.
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    // Each iteration times the tab and then the bare list view; each is built inside its own
    // scope, so its destruction is counted in its own time too.
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        {
            DownloadsScreen tab(held.service(), nullptr, nullptr, nullptr, routes, true);
            tab.resize(1280, 800);
            tab.show();
            // Lets the show and layout events run before the render, so the paint sees the
            // laid-out widget.
            QCoreApplication::processEvents();
            tab.render(&frame);
            benchmark::DoNotOptimize(frame.constBits());
        }
        tabMs += msSince(clock);
        clock.restart();
        {
            QStringListModel model(titles);
            QListView view;
            view.setModel(&model);
            view.resize(1280, 800);
            view.show();
            QCoreApplication::processEvents();
            view.render(&frame);
            benchmark::DoNotOptimize(frame.constBits());
        }
        listMs += msSince(clock);
    }
    // Guards the division when the benchmark ran no iterations.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["tab_ms"] = tabMs / n;
    state.counters["listview_ms"] = listMs / n;
    // Both sums have the same iteration count, so this ratio of totals equals the ratio of the
    // per-iteration means; the 1e-9 keeps it finite if the list view took no measurable time.
    state.counters["ratio"] = tabMs / std::max(1e-9, listMs);
}
BENCHMARK(firstShow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void keystroke(benchmark::State& state)
{
    const QList<LocalSong> songs = library();
    QHash<QString, qint64> plays;
    // Every 7th song gets a play count of i % 13 (song 14 gets 1), so the sort sees a mix of
    // played and unplayed songs.
    for (int i = 0; i < songCount; i += 7)
        plays.insert(songs[i].id, i % 13);
    double filterMs = 0;
    double bareMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QList<LocalSong> shown = filterAndSortSongs(songs, plays, QStringLiteral("queen li"), LibrarySort::added);
        benchmark::DoNotOptimize(shown.size());
        filterMs += msSince(clock);
        clock.restart();
        QList<LocalSong> bare;
        const QString needle = QStringLiteral("queen li");
        // The bare loop lower-cases title, artist and album joined by spaces on every pass; the
        // needle is already lower case.
        for (const LocalSong& s : songs) {
            if ((s.title + QLatin1Char(' ') + s.artist + QLatin1Char(' ') + s.album).toLower().contains(needle))
                bare.append(s);
        }
        benchmark::DoNotOptimize(bare.size());
        bareMs += msSince(clock);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["filter_ms"] = filterMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = filterMs / std::max(1e-9, bareMs);
}
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
