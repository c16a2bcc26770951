// The Search tab and the Home page over 10,000 library songs and 5,000 music-server songs: one
// keystroke in Search (filter and rows) in each mode against a bare lower-case-and-contains loop
// over the same texts, and Home's load against the raw reads it makes through SettingsService.
// Each benchmark reports both times and their ratio from the same run.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "screens/home/HomeScreen.h"
#include "screens/search/SearchScreen.h"
#include "services/common/AppPaths.h"
#include "services/store/SettingsService.h"
#include "widgets/kit/text/TextController.h"

// Forwards to SearchScreen::setMode, so the benchmark can switch the page between local (0) and
// server (1) results.
struct SearchScreenAccess {
    static void setMode(SearchScreen& s, int mode) { s.setMode(mode); }
};
// Forwards to HomeScreen::load with false. The returned task must be awaited for the load to
// finish.
struct HomeScreenAccess {
    static QCoro::Task<> load(HomeScreen& s) { return s.load(false); }
};

namespace {

constexpr int songCount = 10000;
constexpr int serverCount = 5000;
// Titles are built from these ten words. Changing them changes how many songs match the typed
// query.
const QStringList words = {QStringLiteral("Queen"), QStringLiteral("Live"), QStringLiteral("Night"),
    QStringLiteral("Blue"), QStringLiteral("Drive"), QStringLiteral("Gold"), QStringLiteral("River"),
    QStringLiteral("Echo"), QStringLiteral("Road"), QStringLiteral("Rain")};

// The units digit picks the first word and the tens digit the second. For i = 123 the title is
// "Blue Night 123". Since "Road" is words[8], the query "road" matches 1,900 of the 10,000 library
// titles: 1,000 with units digit 8, plus 1,000 with tens digit 8, minus the 100 that have both.
QString title(int i)
{
    return words[i % 10] + QLatin1Char(' ') + words[(i / 10) % 10] + QLatin1Char(' ') + QString::number(i);
}

// Artists cycle over 300 names and albums over 900. Neither "Artist N" nor "Album N" can contain
// "roa", so only titles match the typed queries.
QList<LocalSong> library()
{
    QList<LocalSong> songs;
    songs.reserve(songCount);
    for (int i = 0; i < songCount; ++i) {
        const QString n = QString::number(i);
        songs.append(LocalSong{QStringLiteral("local_") + n, title(i),
            QStringLiteral("Artist ") + QString::number(i % 300), QStringLiteral("Album ") + QString::number(i % 900),
            QDir::homePath() + QStringLiteral("/Music/") + n + QStringLiteral(".mp3")});
    }
    return songs;
}

// A music server on loopback that answers every request with the same song list.
class SongListServer : public QTcpServer {
public:
    // Serialises the 5,000-song body once, so every answer sends the same bytes. Listening without
    // a port takes any free loopback port.
    SongListServer()
    {
        QJsonArray songs;
        for (int i = 0; i < serverCount; ++i) {
            const QString id = QStringLiteral("srv_") + QString::number(i);
            // The titles are offset by 3 against the library's, so the server's matching set
            // differs from the local one.
            songs.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title(i + 3)},
                {QStringLiteral("artist"), QStringLiteral("Band ") + QString::number(i % 200)},
                {QStringLiteral("album"), QStringLiteral("Record ") + QString::number(i % 500)},
                {QStringLiteral("streamUrl"), QStringLiteral("/api/songs/") + id + QStringLiteral("/stream")}});
        }
        m_body = QJsonDocument(QJsonObject{{QStringLiteral("songs"), songs}}).toJson(QJsonDocument::Compact);
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers only once a single read holds the blank line that ends the request
                    // head. A read without it is dropped and the socket waits for more.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The base URL handed to the settings as the music server's address.
    QString address() const { return QStringLiteral("http://127.0.0.1:") + QString::number(serverPort()); }

private:
    QByteArray m_body;
};

using bench::msSince;

// Pumps the event loop until done() is true or 20 s have passed, whichever comes first. It returns
// in either case.
template <typename Done>
void spin(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Takes a query that is already lower case, as "roa" and "road" are. It is a template so the same
// loop runs over LocalSong and Song, which both need title, artist and album fields.
template <typename Song>
qsizetype bareFilter(const QList<Song>& songs, const QString& query)
{
    qsizetype kept = 0;
    for (const Song& s : songs) {
        if (s.title.toLower().contains(query) || s.artist.toLower().contains(query)
            || s.album.toLower().contains(query))
            ++kept;
    }
    return kept;
}

void searchKeystroke(benchmark::State& state)
{
    // Argument 0 filters the local library and 1 filters the server's songs, as registered below.
    const int mode = int(state.range(0));
    const QList<LocalSong> songs = library();
    bench::Settings held;
    SettingsService settings = held.service();
    settings.records().saveLocalSongs(songs);
    SongListServer server;
    settings.servers().setServerAddress(server.address());
    TextController text;
    SearchScreen page(settings, nullptr, nullptr, nullptr, &text, true);
    page.resize(1280, 800);
    page.show();
    // Waits for the first load so the first iteration does not include it.
    spin([&] { return !page.loading(); });
    QList<Song> serverSongs;
    // In server mode the fetched results become the bare loop's input, so both sides filter the
    // same texts.
    if (mode == 1) {
        SearchScreenAccess::setMode(page, 1);
        spin([&] { return !page.serverLoading(); });
        serverSongs = page.serverResults();
    }
    double pageMs = 0;
    double bareMs = 0;
    int turn = 0;
    for (auto _ : state) {
        // Alternates between "roa" and "road", so each iteration types one key more or one fewer
        // than the last and the text always changes.
        const QString typed = (turn++ % 2) ? QStringLiteral("road") : QStringLiteral("roa");
        QElapsedTimer clock;
        clock.start();
        text.setText(typed);
        benchmark::DoNotOptimize(page.localResults().size());
        pageMs += msSince(clock);
        clock.restart();
        const qsizetype kept = mode == 0 ? bareFilter(songs, typed) : bareFilter(serverSongs, typed);
        benchmark::DoNotOptimize(kept);
        bareMs += msSince(clock);
    }
    // At least one iteration, so the means never divide by zero.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["songs"] = mode == 0 ? songCount : double(serverSongs.size());
    state.counters["page_ms"] = pageMs / n;
    state.counters["bare_ms"] = bareMs / n;
    // The ratio of the two totals, with a tiny floor on the bare time so a zero never divides.
    state.counters["ratio"] = pageMs / std::max(1e-9, bareMs);
}
BENCHMARK(searchKeystroke)->Arg(0)->Arg(1)->ArgName("server")->Unit(benchmark::kMillisecond)->UseRealTime();

// Seeds 200 history entries (songs 0, 37, …, 7363), 200 plays (songs 0, 11, …, 2189), 20 one-song
// playlists and 20 favourites (songs 0, 3, …, 57).
void homeLoad(benchmark::State& state)
{
    const QList<LocalSong> songs = library();
    bench::Settings held;
    SettingsService settings = held.service();
    settings.records().saveLocalSongs(songs);
    for (int i = 0; i < 200; ++i) {
        settings.statistics().recordHistory(songs[i * 37].id);
        settings.statistics().recordPlay(songs[i * 11].id);
    }
    for (int i = 0; i < 20; ++i) {
        const Playlist playlist = settings.collections().createPlaylist(QStringLiteral("List ") + QString::number(i));
        settings.collections().addToPlaylist(playlist.id, songs[i].id);
        settings.collections().setFavorite(songs[i * 3].id, true);
    }
    bench::NoRoutes routes;
    HomeScreen page(settings, nullptr, nullptr, nullptr, routes, true);
    page.resize(1280, 800);
    page.show();
    // The load from showing the page finishes before timing begins.
    spin([&] { return !page.loading(); });
    double pageMs = 0;
    double rawMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        {
            auto loading = HomeScreenAccess::load(page);
            QCoro::waitFor(std::move(loading));
        }
        pageMs += msSince(clock);
        clock.restart();
        benchmark::DoNotOptimize(settings.records().getLocalSongsUnique().size());
        benchmark::DoNotOptimize(settings.collections().getPlaylists().size());
        benchmark::DoNotOptimize(settings.collections().getFavoriteIdsSet().size());
        benchmark::DoNotOptimize(settings.statistics().getPlayCounts().size());
        benchmark::DoNotOptimize(settings.collections().getPlaylistFolders().size());
        benchmark::DoNotOptimize(settings.statistics().getHistoryIds().size());
        benchmark::DoNotOptimize(settings.records().getLocalSongs().size());
        rawMs += msSince(clock);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["load_ms"] = pageMs / n;
    state.counters["reads_ms"] = rawMs / n;
    state.counters["ratio"] = pageMs / std::max(1e-9, rawMs);
}
// Runs exactly 10 iterations instead of the library's automatic count.
BENCHMARK(homeLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
