// A queue of a whole large library, as the Library tab starts it: the real root view (the
// start-up body in a 1280 × 800 window, the audio engine on its null output) over a home whose
// song list holds COUNT songs (30,000 unless given), each a link to one short generated WAV file.
// Once the window has settled, one song in the middle of the list is played with the whole list
// as the queue, then the queue plays on by itself through ADVANCES songs (50 unless given).
//
//     bench_queue_advance [COUNT] [ADVANCES]
//
// A one-song queue plays first: the engine starts with the first song ever played, a cost of
// its own. Meanwhile a 5 ms timer measures the event loop's stalls (its longest gap between two
// ticks, less the interval; during the advances and, apart, from the play to 2 s after its
// sound) and a thread of its own asks the game bridge for "/status" every 100 ms on a fresh
// connection. Prints one line:
//
//     <play call ms> <first sound ms> <longest stall of the advances ms> <bridge p50 ms> <bridge p99 ms>
//     <bridge max ms> <resident before MiB> <after the load MiB> <after the advances MiB> <advances>
//     <longest stall of 2 s with nothing played, ms> <longest stall of the load, ms>
//     <longest stall of the bridge's GET /library, ms> <of its POST /play, to 2 s after it, ms>
//
// the play call: until playLocalSongs returns to its caller; first sound: until the player
// says it plays the chosen song; resident after the load: 2 s after the first sound.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "LoopbackRequest.h"
#include "app/start/AppComposition.h"
#include "app/start/StartUp.h"
#include "app/root/TavixMusicApp.h"
#include "models/library/LocalSong.h"
#include "screens/onboarding/Onboarding.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/common/AppPaths.h"
#include "services/desktop/WindowChannel.h"
#include "services/net/Endpoints.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "services/updates/ProgramVersion.h"

namespace {

// A mono 16-bit 44.1 kHz sine tone of `seconds`.
bool writeWav(const QString& path, double seconds)
{
    const int rate = 44100;
    const int count = int(rate * seconds);
    QByteArray data;
    data.reserve(count * 2);
    for (int k = 0; k < count; ++k) {
        const auto s = qint16(6000 * std::sin(2 * M_PI * 440 * k / rate));
        data.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((v >> (8 * i)) & 0xff);
        return bytes;
    };
    auto le16 = [](quint16 v) {
        QByteArray bytes(2, '\0');
        bytes[0] = char(v & 0xff);
        bytes[1] = char((v >> 8) & 0xff);
        return bytes;
    };
    QByteArray file = QByteArrayLiteral("RIFF") + le32(quint32(36 + data.size())) + QByteArrayLiteral("WAVEfmt ")
        + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + QByteArrayLiteral("data")
        + le32(quint32(data.size())) + data;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

// COUNT songs, each a hard link to one tone, as the scan would have stored them.
QList<LocalSong> makeLibrary(const QString& dir, int count)
{
    QDir().mkpath(dir);
    const QString tone = dir + QStringLiteral("/tone.wav");
    if (!writeWav(tone, 0.3))
        return {};
    QList<LocalSong> songs;
    songs.reserve(count);
    const QByteArray source = QFile::encodeName(tone);
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/Track %2.wav").arg(dir).arg(i);
        if (::link(source.constData(), QFile::encodeName(path).constData()) != 0)
            return {};
        LocalSong song;
        song.id = QStringLiteral("local_%1").arg(i);
        song.title = QStringLiteral("Track %1").arg(i);
        song.artist = QStringLiteral("Artist %1").arg(i % 100);
        song.album = QStringLiteral("Album %1").arg(i % 7);
        song.path = path;
        songs.append(song);
    }
    return songs;
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// The longest gap between two ticks of a 5 ms timer, less the interval.
class StallWatch : public QObject {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 stall = now - m_last - qint64(interval) * 1000000;
            if (stall > 50000000 && qEnvironmentVariableIsSet("TAVIX_BENCH_TRACE"))
                std::fprintf(stderr, "stall of %.0f ms ending %.0f ms after the start\n", stall / 1e6, now / 1e6);
            m_longest = std::max(m_longest, stall);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    static constexpr int interval = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// One blocking "/status" on a fresh connection; the time until the bridge has closed it.
double statusMs(quint16 port)
{
    static const std::string request = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    return bench::loopbackRequestMs(port, request, 10);
}

// Asks every 100 ms, from its own thread, while it lives.
class BridgeProbe {
public:
    explicit BridgeProbe(quint16 port)
        : m_thread([this, port] {
              while (!m_stop) {
                  const double ms = statusMs(port);
                  {
                      const std::lock_guard guard(m_lock);
                      m_times.push_back(ms);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
              m_done = true;
          })
    {}
    ~BridgeProbe() { stop(); }
    BridgeProbe(const BridgeProbe&) = delete;
    BridgeProbe& operator=(const BridgeProbe&) = delete;
    // The bridge answers on this thread's event loop: it runs until the last request is answered.
    void stop()
    {
        m_stop = true;
        while (!m_done)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (m_thread.joinable())
            m_thread.join();
    }
    // The q-quantile of the answered requests' times; -1 when none was answered.
    double quantile(double q)
    {
        const std::lock_guard guard(m_lock);
        std::vector<double> answered;
        for (double t : m_times)
            if (t >= 0)
                answered.push_back(t);
        if (answered.empty())
            return -1;
        std::sort(answered.begin(), answered.end());
        return answered[std::min(answered.size() - 1, size_t(q * double(answered.size())))];
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::mutex m_lock;
    std::vector<double> m_times;
    std::thread m_thread;
};

// Runs the event loop until `done` holds or `ms` have passed.
template <typename F>
bool pumpUntil(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pump(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// The longest stall of the event loop while a game client sends `request` to the bridge from a
// thread of its own, until the answer and `settleMs` after it; -1 when nothing was answered.
double bridgeHold(StallWatch& stalls, quint16 port, const std::string& request, int settleMs)
{
    std::atomic<bool> done{false};
    double answeredMs = -1;
    stalls.start();
    std::thread client([&] {
        answeredMs = bench::loopbackRequestMs(port, request, 60);
        done = true;
    });
    pumpUntil([&] { return done.load(); }, 90000);
    client.join();
    pump(settleMs);
    std::fprintf(
        stderr, "queue_advance: %s answered in %.1f ms\n", request.substr(0, request.find(' ', 5)).c_str(), answeredMs);
    return answeredMs < 0 ? -1 : stalls.longestMs();
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30000;
    const int advances = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const std::unique_ptr<QTemporaryDir> home = bench::privateHome();
    bench::sealOffPeers();
    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Endpoints::reloadForTesting();

    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    const QList<LocalSong> library = makeLibrary(home->path() + QStringLiteral("/library"), count);
    if (library.size() != count) {
        std::fprintf(stderr, "queue_advance: could not make the library\n");
        return 1;
    }
    {
        prefs.set(PrefKeys::onboardingDone, true);
        prefs.set(PrefKeys::lastSeenVersion, ProgramVersion::current());
        SettingsService(prefs, changes).records().saveLocalSongs(library);
    }

    QWidget* container = bench::showRootContainer();
    WindowChannel channel;
    StartUp startUp(channel, prefs, changes);
    auto body = startUp.run(QPointer<QWidget>(container));
    TavixMusicApp* root = nullptr;
    if (!pumpUntil(
            [&] {
                root = container->findChild<TavixMusicApp*>();
                return root && root->firstShown() && root->parts().player();
            },
            60000)) {
        std::fprintf(stderr, "queue_advance: the root view did not show\n");
        return 1;
    }
    pump(3000); // Home and the tabs load the library, the first scan finds nothing new
    PlayerService* player = root->parts().player();
    SongAudioHandler* handler = player->handler();
    const quint16 port = startUp.composition()->bridge()->listen(0);
    if (port == 0) {
        std::fprintf(stderr, "queue_advance: the bridge did not listen\n");
        return 1;
    }

    // The engine starts with the first song ever played (libmpv and its decoders come in then):
    // a one-song queue plays first, so that what follows is the queue's own cost.
    {
        auto warming = player->playLocalSongs(library.mid(0, 1), 0);
        pumpUntil([&] { return player->playing(); }, 60000);
        pump(1500);
    }
    const double before = residentMiB();
    StallWatch stalls;
    BridgeProbe probe(port);
    pump(500);
    // What the machine's load alone does to the loop, with nothing played: the floor of a stall.
    stalls.start();
    pump(2000);
    const double quiet = stalls.longestMs();
    stalls.start();
    const int chosen = count / 2;
    const QString chosenId = library[chosen].id;
    QElapsedTimer clock;
    clock.start();
    auto playing = player->playLocalSongs(library, chosen);
    const double callMs = bench::msSince(clock);
    double soundMs = -1;
    // Short songs change fast: the moment is taken as the player tells it, not by polling.
    const QMetaObject::Connection sounding = QObject::connect(player, &PlayerService::changed, [&] {
        if (soundMs < 0 && player->playing() && player->currentSong() && player->currentSong()->id == chosenId)
            soundMs = bench::msSince(clock);
    });
    if (!pumpUntil([&] { return soundMs >= 0; }, 120000))
        std::fprintf(stderr, "queue_advance: the chosen song did not play: %s\n",
            qPrintable(handler->errorText().value_or(QStringLiteral("no error"))));
    QObject::disconnect(sounding);
    pump(2000);
    const double loaded = residentMiB();

    const double loadStall = stalls.longestMs();
    stalls.start();
    int advanced = 0;
    QString last = player->currentSong() ? player->currentSong()->id : QString();
    pumpUntil(
        [&] {
            const QString now = player->currentSong() ? player->currentSong()->id : QString();
            if (now != last) {
                ++advanced;
                last = now;
            }
            return advanced >= advances;
        },
        advances * 3000);
    const double after = residentMiB();
    const double stall = stalls.longestMs();
    std::fprintf(stderr, "queue_advance: longest stall of the load %.1f ms\n", loadStall);
    probe.stop();

    // A game client reads the whole library, then starts a song of it with the library as the queue.
    const double libraryHold =
        bridgeHold(stalls, port, "GET /library HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 500);
    const std::string play = "POST /play?id=" + library[chosen / 2].id.toStdString()
        + "&from=library HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const double playHold = bridgeHold(stalls, port, play, 2000);
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %d %.1f %.1f %.1f %.1f\n", callMs, soundMs, stall,
        probe.quantile(0.5), probe.quantile(0.99), probe.quantile(1.0), before, loaded, after, advanced, quiet,
        loadStall, libraryHold, playHold);
    delete container;
    startUp.release();
    return 0;
}
