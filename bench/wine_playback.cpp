// Playback under wine: the Windows program ("Tavix Music.exe" from build/win32/out) against a bare
// libmpv program of ours (bench_bare_mpv.exe, the same data\libmpv-2.dll and mpv options), both
// playing one FLAC through WASAPI (wine's winepulse) into a private PulseAudio null sink, in one
// fresh wine prefix on a private X server (the e2e harness's desktop). Four runs a round, the
// rounds interleaved:
//   idle     the bare program with libmpv started and nothing played: wine's own floor
//   bare     the bare program playing the file
//   home     the program on Home, the file started from the command palette
//   player   the same with the player page opened
// Each run starts with no wine process left in the prefix; its CPU is that of every process of the
// prefix (wineserver, services, explorer, the program...) from 3 s to 23 s after the song was
// asked for, and the song's start to its first sound is read on the sink's monitor.
// Usage: bench_wine_playback PROGRAM_EXE BARE_EXE FLAC ROUNDS [PICTURES_DIR]
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <unistd.h>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "WindowSteps.h"
#include <mpv/client.h>

#include "services/net/Endpoints.h"

using tavix::test::AppWindow;
using tavix::test::DesktopSession;
namespace steps = tavix::test::steps;

namespace {

constexpr int settleMs = 3000;
constexpr int windowMs = 20000;
const QString songTitle = QStringLiteral("Bench Tone");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void sleepUntil(qint64 epochMs)
{
    const qint64 left = epochMs - nowMs();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

QByteArray readProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// utime + stime of a /proc stat line; the name in brackets may hold spaces.
qint64 ticksOf(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Fields after the name start at the state (3rd field): utime is the 14th, stime the 15th.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

struct Process {
    QString name;
    qint64 ticks = 0;
    QHash<int, std::pair<QString, qint64>> threads; // tid: name, ticks
};

// Every wine process (wine's loader or its server) whose environment names the prefix; the
// session's other programs have that environment too.
QHash<int, Process> wineProcesses(const QByteArray& prefix)
{
    QHash<int, Process> found;
    const QByteArray wanted = QByteArrayLiteral("WINEPREFIX=") + prefix;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        if (!QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget().contains(QStringLiteral("/wine")))
            continue;
        if (!readProc(proc.filePath(entry + QStringLiteral("/environ"))).split('\0').contains(wanted))
            continue;
        Process p;
        p.name = QString::fromUtf8(readProc(proc.filePath(entry + QStringLiteral("/comm")))).trimmed();
        p.ticks = ticksOf(readProc(proc.filePath(entry + QStringLiteral("/stat"))));
        const QDir tasks(proc.filePath(entry + QStringLiteral("/task")));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            p.threads.insert(task.toInt(),
                {QString::fromUtf8(readProc(tasks.filePath(task + QStringLiteral("/comm")))).trimmed(),
                    ticksOf(readProc(tasks.filePath(task + QStringLiteral("/stat"))))});
        }
        found.insert(pid, p);
    }
    return found;
}

struct Usage {
    double seconds = 0;
    std::map<QString, double> byProcess;                    // process name: seconds
    std::vector<std::pair<double, QString>> busiestThreads; // seconds, "process/thread"
};

// What every process of the prefix used between the two looks; one that started meanwhile counts
// whole.
Usage usageBetween(const QHash<int, Process>& before, const QHash<int, Process>& after)
{
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    Usage usage;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const auto found = before.constFind(it.key());
        const Process* old = found != before.constEnd() ? &*found : nullptr;
        const double used = double(it->ticks - (old ? old->ticks : 0)) * tick;
        usage.seconds += used;
        usage.byProcess[it->name] += used;
        for (auto t = it->threads.begin(); t != it->threads.end(); ++t) {
            const qint64 was = old && old->threads.contains(t.key()) ? old->threads[t.key()].second : 0;
            const double threadUsed = double(t->second - was) * tick;
            // Wine's threads of a Windows program carry the program's name: the first one, whose
            // id is the process's, runs its main (for Qt, the UI thread).
            const QString thread = t.key() == it.key() ? QStringLiteral("main")
                : t->first == it->name                 ? QStringLiteral("#%1").arg(t.key())
                                                       : t->first;
            if (threadUsed > 0)
                usage.busiestThreads.push_back({threadUsed, it->name + QLatin1Char('/') + thread});
        }
    }
    std::sort(usage.busiestThreads.rbegin(), usage.busiestThreads.rend());
    return usage;
}

// The first sound of the song at the null sink, read from its monitor as it comes: the start of
// the first block of samples where the song's 440 Hz tone is loud (a beep of the desktop is not
// the song).
class SoundWatch {
public:
    explicit SoundWatch(const QProcessEnvironment& env)
    {
        m_thread = std::thread([this, env] { listen(env); });
    }
    ~SoundWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    // Unix milliseconds of the first sound, or 0 while none came.
    qint64 firstSound() const { return m_first; }
    bool ready() const { return m_ready; }

private:
    static constexpr int rate = 44100;
    static constexpr int block = 1024;

    // The tone's amplitude in a block (Goertzel), on the samples' scale.
    static double toneIn(const qint16* samples, int count)
    {
        const double c = 2 * std::cos(2 * M_PI * 440.0 / rate);
        double s1 = 0;
        double s2 = 0;
        for (int i = 0; i < count; ++i) {
            const double s0 = samples[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / count;
    }

    void listen(const QProcessEnvironment& env)
    {
        QProcess parec;
        parec.setProcessEnvironment(env);
        parec.start(QStringLiteral("parec"),
            {QStringLiteral("--device=tavix_null.monitor"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                QStringLiteral("--latency-msec=10"), QStringLiteral("--raw")});
        m_ready = parec.waitForStarted(5000);
        QByteArray pending;
        while (!m_stop && parec.state() == QProcess::Running) {
            parec.waitForReadyRead(20);
            pending += parec.readAllStandardOutput();
            const qint64 arrived = nowMs();
            const qsizetype samples = pending.size() / 2;
            if (m_first || samples < block)
                continue;
            const auto* values = reinterpret_cast<const qint16*>(pending.constData());
            qsizetype at = 0;
            for (; at + block <= samples; at += block) {
                // The song's tone is 0.3 of full scale; a tenth of that is plainly it.
                if (toneIn(values + at, block) > 1000) {
                    m_first = arrived - (samples - at) * 1000 / rate;
                    break;
                }
            }
            pending.remove(0, at * 2);
        }
        parec.kill();
        parec.waitForFinished(2000);
    }

    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_ready = false;
    std::atomic<qint64> m_first = 0;
};

struct Run {
    bool ok = false;
    double cpu = 0;
    double program = 0;       // the measured program's process, but for wine's sound driver in it
    double winepulse = 0;     // wine's sound driver: the winepulse threads in the program's process
    double startToSound = -1; // seconds; -1 when no sound came
    Usage usage;
    QStringList events; // what the run's start went through
    QString error;
};

class Bench {
public:
    Bench(DesktopSession& session, AppWindow& window, QString bare, QString libmpv, QString flac, QString pictures)
        : m_session(session), m_window(window), m_bare(std::move(bare)), m_libmpv(std::move(libmpv)),
          m_flac(std::move(flac)), m_pictures(std::move(pictures)),
          m_prefix(session.environment().value(QStringLiteral("WINEPREFIX")).toLocal8Bit())
    {}

    // Ends every process of the prefix and waits until none is left.
    bool endWine()
    {
        m_session.run(QStringLiteral("wineserver"), {QStringLiteral("-k")}, 20000);
        m_session.waitForAppExit(20000);
        return steps::waitUntil([&] { return wineProcesses(m_prefix).isEmpty(); }, 20000);
    }

    Run bareRun(bool silent)
    {
        Run run;
        if (!endWine()) {
            run.error = QStringLiteral("wine's processes did not end");
            return run;
        }
        SoundWatch watch(m_session.environment());
        QProcess bare;
        bare.setProcessEnvironment(m_session.environment());
        bare.start(QStringLiteral("wine"),
            {m_bare, windowsPath(m_libmpv), silent ? QStringLiteral("-") : windowsPath(m_flac),
                QString::number((settleMs + windowMs + 3000) / 1000)});
        qint64 asked = 0;
        QByteArray said;
        steps::waitUntil(
            [&] {
                bare.waitForReadyRead(50);
                said += bare.readAllStandardOutput();
                for (const QByteArray& line : said.split('\n')) {
                    if (line.startsWith("play "))
                        asked = line.mid(5).toLongLong();
                }
                return asked > 0 || bare.state() == QProcess::NotRunning;
            },
            120000);
        if (!asked) {
            run.error = QStringLiteral("the bare program did not play: ") + QString::fromUtf8(said)
                + QString::fromUtf8(bare.readAllStandardError());
            bare.kill();
            bare.waitForFinished(5000);
            return run;
        }
        measure(run, asked, watch, QStringLiteral("bench_bare_mpv.exe"));
        bare.waitForFinished(10000);
        said += bare.readAllStandardOutput();
        // Where the bare program's start goes: mpv's events after the file was asked for.
        for (const QByteArray& line : said.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            static const QHash<int, QString> names{{MPV_EVENT_FILE_LOADED, QStringLiteral("loaded")},
                {MPV_EVENT_AUDIO_RECONFIG, QStringLiteral("audio")},
                {MPV_EVENT_PLAYBACK_RESTART, QStringLiteral("playing")}};
            if (words.size() == 3 && words[0] == "event")
                run.events.append(QStringLiteral("mpv %1 +%2 s")
                                      .arg(names.value(words[1].toInt(), QString::fromLatin1(words[1])))
                                      .arg(double(words[2].toLongLong() - asked) / 1000.0, 0, 'f', 2));
        }
        if (!silent && !said.contains("ao wasapi"))
            run.error = QStringLiteral("the bare program did not play through WASAPI: ") + QString::fromUtf8(said);
        run.ok = run.error.isEmpty() && (silent || run.startToSound >= 0);
        endWine();
        return run;
    }

    Run programRun(bool playerPage, int round)
    {
        Run run;
        if (!endWine()) {
            run.error = QStringLiteral("wine's processes did not end");
            return run;
        }
        if (!m_session.restartApp(Endpoints::unreachableBase()) || !m_window.find(180000)) {
            run.error =
                QStringLiteral("the program's window did not show: ") + QString::fromUtf8(m_session.appOutput());
            return run;
        }
        // Home is done drawing: its start-up is not what is measured.
        m_window.settled(nullptr, 30000);
        SoundWatch watch(m_session.environment());
        steps::waitUntil([&] { return watch.ready(); }, 5000);
        // The streams the program holds open at the sound server before it plays.
        if (const auto streams =
                m_session.run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}))
            run.events.append(QStringLiteral("%1 sink streams before the play").arg(streams->count("Sink Input #")));
        if (!m_window.runCommand(songTitle)) {
            run.error = QStringLiteral("the palette did not open");
            return run;
        }
        const qint64 asked = nowMs();
        // The player bar's cover opens the page; clicked blind, as waiting for the window to
        // settle would take the time measured.
        if (playerPage) {
            sleepUntil(asked + 1000);
            const QSize size = m_window.size();
            m_window.click(QPoint(50, size.height() - 53));
            m_window.parkPointer();
        }
        measure(run, asked, watch, QStringLiteral("Tavix Music.exe"));
        keep(QStringLiteral("%1-round%2")
                 .arg(playerPage ? QStringLiteral("player") : QStringLiteral("home"))
                 .arg(round));
        run.ok = run.startToSound >= 0 && m_session.appRunning();
        if (!run.ok && run.error.isEmpty())
            run.error = QStringLiteral("no sound came: ") + QString::fromUtf8(m_session.appOutput().right(2000));
        endWine();
        return run;
    }

private:
    void measure(Run& run, qint64 asked, const SoundWatch& watch, const QString& programName)
    {
        sleepUntil(asked + settleMs);
        const QHash<int, Process> before = wineProcesses(m_prefix);
        sleepUntil(asked + settleMs + windowMs);
        run.usage = usageBetween(before, wineProcesses(m_prefix));
        run.cpu = run.usage.seconds;
        // comm holds 15 characters of the name.
        for (const auto& [name, seconds] : run.usage.byProcess) {
            if (programName.startsWith(name))
                run.program += seconds;
        }
        for (const auto& [seconds, thread] : run.usage.busiestThreads) {
            if (programName.startsWith(thread.section(QLatin1Char('/'), 0, 0))
                && thread.section(QLatin1Char('/'), 1).startsWith(QStringLiteral("winepulse")))
                run.winepulse += seconds;
        }
        run.program -= run.winepulse;
        if (const qint64 first = watch.firstSound(); first > 0)
            run.startToSound = double(first - asked) / 1000.0;
    }

    void keep(const QString& name)
    {
        if (m_pictures.isEmpty())
            return;
        QDir().mkpath(m_pictures);
        m_window.capture().save(QDir(m_pictures).filePath(name + QStringLiteral(".png")));
    }

    static QString windowsPath(const QString& path)
    {
        return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }

    DesktopSession& m_session;
    AppWindow& m_window;
    QString m_bare;
    QString m_libmpv;
    QString m_flac;
    QString m_pictures;
    QByteArray m_prefix;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What wine's own processes used in each run that went well.
std::vector<double> wineOf(const std::vector<Run>& runs)
{
    std::vector<double> values;
    for (const Run& run : runs) {
        if (run.ok)
            values.push_back(run.cpu - run.program - run.winepulse);
    }
    return values;
}

QString load()
{
    return QString::fromUtf8(readProc(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

QString breakdown(const Usage& usage)
{
    std::vector<std::pair<double, QString>> rows;
    for (const auto& [name, seconds] : usage.byProcess)
        rows.push_back({seconds, name});
    std::sort(rows.rbegin(), rows.rend());
    QStringList parts;
    for (const auto& [seconds, name] : rows) {
        if (seconds >= 0.01)
            parts.append(QStringLiteral("%1 %2").arg(name).arg(seconds, 0, 'f', 2));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PROGRAM_EXE BARE_EXE FLAC ROUNDS [PICTURES_DIR]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString bare = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString flac = QString::fromLocal8Bit(argv[3]);
    const int rounds = std::max(1, QString::fromLocal8Bit(argv[4]).toInt());
    const QString pictures = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();

    DesktopSession::Options options;
    options.windowsProgram = program;
    options.songs = 0;
    DesktopSession session(options);
    if (!session.start()) {
        std::fprintf(stderr, "wine_playback: %s\n", qPrintable(session.error()));
        return 1;
    }
    // The first start: the guide skipped, so that every measured start is a returning user's.
    AppWindow window(session);
    if (!window.find(240000) || !steps::waitForGuide(window) || !steps::skipGuide(window)) {
        std::fprintf(stderr, "wine_playback: the first start did not come to Home: %s\n",
            qPrintable(QString::fromUtf8(session.appOutput())));
        return 1;
    }
    window.settled();
    // The song is the library's one, found by its file's name.
    const QString song = QDir(session.musicFolder()).filePath(songTitle + QStringLiteral(".flac"));
    if (!QFile::copy(flac, song)) {
        std::fprintf(stderr, "wine_playback: %s could not be copied into the music folder\n", qPrintable(flac));
        return 1;
    }
    // The bare program loads the program's own libmpv-2.dll, from its data folder.
    const QString libmpv = QFileInfo(program).absolutePath() + QStringLiteral("/data/libmpv-2.dll");
    Bench bench(session, window, bare, libmpv, song, pictures);

    struct Kind {
        const char* name;
        std::vector<Run> runs;
    };
    Kind kinds[] = {{"wine, libmpv idle", {}}, {"bare libmpv program", {}}, {"Tavix Music.exe on Home", {}},
        {"Tavix Music.exe player page", {}}};
    for (int round = 1; round <= rounds; ++round) {
        const QString loadBefore = load();
        kinds[0].runs.push_back(bench.bareRun(true));
        kinds[1].runs.push_back(bench.bareRun(false));
        kinds[2].runs.push_back(bench.programRun(false, round));
        kinds[3].runs.push_back(bench.programRun(true, round));
        std::printf("round %d (load %s before, %s after)\n", round, qPrintable(loadBefore), qPrintable(load()));
        for (const Kind& kind : kinds) {
            const Run& run = kind.runs.back();
            if (!run.ok)
                std::printf("  %-28s FAILED: %s\n", kind.name, qPrintable(run.error.left(600)));
            else
                std::printf("  %-28s %5.2f s  %s  [%s]\n", kind.name, run.cpu,
                    run.startToSound < 0
                        ? "no sound         "
                        : qPrintable(QStringLiteral("sound after %1 s").arg(run.startToSound, 5, 'f', 2)),
                    qPrintable(breakdown(run.usage)));
            if (!run.events.isEmpty())
                std::printf("  %-28s %s\n", "", qPrintable(run.events.join(QStringLiteral(", "))));
        }
        // Where the time goes: the busiest threads of the prefix.
        for (int k : {1, 2, 3}) {
            const Run& run = kinds[k].runs.back();
            QStringList busiest;
            for (size_t i = 0; i < std::min<size_t>(8, run.usage.busiestThreads.size()); ++i)
                busiest.append(QStringLiteral("%1 %2")
                                   .arg(run.usage.busiestThreads[i].second)
                                   .arg(run.usage.busiestThreads[i].first, 0, 'f', 2));
            std::printf("  %s, busiest threads: %s\n", kinds[k].name, qPrintable(busiest.join(QStringLiteral(", "))));
        }
        std::fflush(stdout);
    }

    std::vector<double> cpu[4], own[4], pulse[4], sound[4];
    for (int k = 0; k < 4; ++k) {
        for (const Run& run : kinds[k].runs) {
            if (!run.ok)
                continue;
            cpu[k].push_back(run.cpu);
            own[k].push_back(run.program);
            pulse[k].push_back(run.winepulse);
            if (run.startToSound >= 0)
                sound[k].push_back(run.startToSound);
        }
    }
    const double floor = median(cpu[1]);
    std::printf(
        "\nCPU seconds over %d s of every wine process of the prefix, median of %d rounds\n", windowMs / 1000, rounds);
    std::printf("(program: its process but for wine's sound driver, winepulse: that driver's threads in it,\n"
                " wine: wine's other processes, wineserver and winedevice among them)\n");
    std::printf(
        "%-28s %7s %9s %9s %9s %8s %s\n", "", "all", "program", "winepulse", "wine", "vs bare", "start to sound");
    for (int k = 0; k < 4; ++k) {
        const double all = median(cpu[k]);
        const double mine = median(own[k]);
        const double driver = median(pulse[k]);
        const QString ratio = floor > 0 ? QString::number(all / floor, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
        const QString heard =
            sound[k].empty() ? QStringLiteral("-") : QString::number(median(sound[k]), 'f', 2) + QStringLiteral(" s");
        std::printf("%-28s %6.2fs %8.2fs %8.2fs %8.2fs %8s %s%s\n", kinds[k].name, all, mine, driver,
            median(wineOf(kinds[k].runs)), qPrintable(ratio), qPrintable(heard),
            k == 2 ? "   (goal: <= 1.3x of the bare program)" : "");
    }
    std::printf("load average %s\n", qPrintable(load()));
    return 0;
}
