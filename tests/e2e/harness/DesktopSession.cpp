/*
 * Builds a private desktop in a temporary folder and runs the program inside it. The constructor
 * makes the folders and an environment stripped of the caller's desktop, bus and sound variables.
 * start() then brings up the X server, window manager, bus, sound server, an optional wine prefix,
 * the songs and finally the program, and each step adds its address to m_env so later steps and
 * helpers find it. Every long-lived process is owned by m_processes, which the destructor stops
 * newest first. quiet() reads /proc scheduler counters of the program and the X server, and run()
 * executes short helpers with the same environment.
 */
#include "DesktopSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "services/net/Endpoints.h"
#include "support/AudioFiles.h"

namespace tavix::test {

namespace {

// Time limit for each part of the session to come up, including the program's own start.
constexpr int startMs = 20000;

// Waits until `ready` holds, asking again every 50 ms; false after `timeoutMs`.
template <typename Ready>
bool waitFor(Ready ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        // The condition is checked before the first sleep, so one that already holds costs no
        // wait.
        QThread::msleep(50);
    }
    return true;
}

// The first line a process prints on its standard output (Xvfb's display, the bus address).
QString firstLine(QProcess* process, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray seen;
    // Output can arrive in pieces, so bytes accumulate until a newline shows up and a line split
    // across reads is joined.
    while (!seen.contains('\n')) {
        // A process that ends before printing a line gives an empty string, which callers treat as
        // a failed start.
        if (deadline.hasExpired() || process->state() == QProcess::NotRunning)
            return {};
        process->waitForReadyRead(50);
        seen += process->readAllStandardOutput();
    }
    // Only the text before the first newline is kept; anything after it in the same read is
    // dropped.
    return QString::fromUtf8(seen.left(seen.indexOf('\n'))).trimmed();
}

// Template for the bus configuration; startBus fills %1 with the session's runtime folder, so the
// bus socket lives inside the temporary tree.
const char* const busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

// QTemporaryDir replaces the XXXXXX with unique characters and removes the whole tree when the
// session is destroyed.
DesktopSession::DesktopSession(Options options)
    : m_options(options), m_root(QDir::tempPath() + QStringLiteral("/tavix-e2e-XXXXXX"))
{
    const QDir root(m_root.path());
    // pulse/home serves as pulseaudio's own HOME in startSound; the other folders become the
    // program's home and XDG folders.
    for (const char* folder : {"home/Music", "home/.local/share", "home/.config", "home/.cache", "runtime/pulse/home"})
        root.mkpath(QString::fromLatin1(folder));
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_env = QProcessEnvironment::systemEnvironment();
    // These would point the program or the helpers at the caller's real desktop; the start steps
    // set the needed ones again for this session.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
             "SESSION_MANAGER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "TAVIX_TEST_DISPLAY"})
        m_env.remove(QString::fromLatin1(name));
    m_env.insert(QStringLiteral("HOME"), home());
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("home/.cache")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    // Nothing leaves the machine: every peer of the program is a refusing loopback port.
    for (Endpoint endpoint : Endpoints::all())
        m_env.insert(Endpoints::variableName(endpoint), Endpoints::unreachableBase());
    // Set after the loop so that it overrides the unreachable base written for this endpoint.
    if (!m_options.hostedService.isEmpty())
        m_env.insert(Endpoints::variableName(Endpoint::HostedService), m_options.hostedService);
    if (underWine()) {
        root.mkpath(QStringLiteral("wine"));
        m_env.insert(QStringLiteral("WINEPREFIX"), root.filePath(QStringLiteral("wine")));
        m_env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
        m_env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No Mono or Gecko installer asks anything while the prefix is made.
        m_env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    }
}

DesktopSession::~DesktopSession()
{
    // The wine server outlives its programs for a while; it goes first, taking them along.
    if (underWine()) {
        QProcess server;
        server.setProcessEnvironment(m_env);
        server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
        server.waitForFinished(10000);
    }
    // Reverse order stops the program before the sound server, bus, window manager and X server it
    // depends on; each gets 3 s to end after terminate before it is killed.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess* process = it->get();
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QString DesktopSession::home() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("home"));
}

QProcess* DesktopSession::spawn(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    // Standard error goes to a log named after the program's file name, e.g. "Xvfb.log" in the
    // session folder.
    process->setStandardErrorFile(QDir(m_root.path()).filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
    process->start(program, arguments);
    // The session keeps ownership, so the returned pointer stays valid until the destructor; a
    // failed start is noticed only by the caller's readiness wait.
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool DesktopSession::start()
{
    // The else-if chain stops at the first part that fails, so no later part starts on a broken
    // base, and m_error names that part.
    if (!m_root.isValid())
        m_error = QStringLiteral("no temporary folder");
    else if (!startDisplay())
        m_error = QStringLiteral("the X server (Xvfb) did not start");
    else if (!startWindowManager())
        m_error = QStringLiteral("the window manager (openbox) did not start");
    else if (!startBus())
        m_error = QStringLiteral("the session bus (dbus-daemon) did not start");
    else if (!startSound())
        m_error = QStringLiteral("the sound server (pulseaudio) did not start");
    else if (underWine() && !startWine())
        m_error = QStringLiteral("the wine prefix could not be made (wineboot)");
    else if (!writeSongs())
        m_error = QStringLiteral("the songs could not be made (ffmpeg)");
    if (!m_error.isEmpty())
        return false;
    // prepare runs after the songs and before the program; under wine appData lies inside the
    // prefix, which exists only once startWine has succeeded.
    if (m_options.prepare) {
        QDir().mkpath(appData());
        m_options.prepare(appData());
    }
    if (!startApp())
        m_error = QStringLiteral("the program did not start: ") + QString::fromUtf8(appOutput());
    return m_error.isEmpty();
}

bool DesktopSession::startDisplay()
{
    // With the default screen this gives "1600x1000x24".
    const QString screen = QStringLiteral("%1x%2x24").arg(m_options.screen.width()).arg(m_options.screen.height());
    // -displayfd 1 lets Xvfb choose a free display number and print it on standard output, e.g.
    // "99", which becomes ":99".
    m_xServer = spawn(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"), screen,
            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QString number = firstLine(m_xServer, startMs);
    if (number.isEmpty())
        return false;
    m_display = QLatin1Char(':') + number;
    m_env.insert(QStringLiteral("DISPLAY"), m_display);
    return true;
}

bool DesktopSession::startWindowManager()
{
    // The window manager's start is not checked here; readiness is judged by the property it sets
    // on the root window.
    spawn(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // openbox announces itself on the root window once it manages the screen.
    return waitFor(
        [this] {
            const auto out = run(
                QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, 2000);
            return out && out->contains("window id");
        },
        startMs);
}

bool DesktopSession::startBus()
{
    // No service activation: nothing but what we start answers on this bus.
    const QString config = QDir(m_root.path()).filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The %1 in the template becomes the runtime folder path before the file is written.
    file.write(QString::fromLatin1(busConfig).arg(QDir(m_root.path()).filePath(QStringLiteral("runtime"))).toUtf8());
    file.close();
    // --print-address=1 writes the bus address on standard output, read back as its first line.
    QProcess* bus = spawn(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QString address = firstLine(bus, startMs);
    if (address.isEmpty())
        return false;
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return true;
}

bool DesktopSession::startSound()
{
    const QDir runtime(QDir(m_root.path()).filePath(QStringLiteral("runtime")));
    const QString socket = runtime.filePath(QStringLiteral("pulse/native"));
    // A copy of the environment, so HOME and PULSE_RUNTIME_PATH change for pulseaudio only while
    // the program keeps the session home.
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("HOME"), runtime.filePath(QStringLiteral("pulse/home")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime.filePath(QStringLiteral("pulse")));
    // -n skips the default configuration; the two modules give a socket with anonymous access and
    // one mono 44.1 kHz null sink.
    spawn(QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
            QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket, QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=tavix_null rate=44100 format=s16le channels=1")},
        env);
    // Set before the wait so pactl, later helpers and the program all reach the server through
    // this socket.
    m_env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
    return waitFor(
        [this] { return run(QStringLiteral("pactl"), {QStringLiteral("info")}, 2000).has_value(); }, startMs);
}

bool DesktopSession::startWine()
{
    // wineboot -i makes the prefix; output and errors are merged into one log, and it gets up to
    // four minutes.
    QProcess boot;
    boot.setProcessEnvironment(m_env);
    boot.setProcessChannelMode(QProcess::MergedChannels);
    boot.setStandardOutputFile(QDir(m_root.path()).filePath(QStringLiteral("wineboot.log")));
    boot.start(QStringLiteral("wineboot"), {QStringLiteral("-i")});
    if (!boot.waitForFinished(240000) || boot.exitCode() != 0)
        return false;
    // LogPixels is written only when a dpi was asked for; otherwise wine keeps its default.
    if (m_options.dpi > 0) {
        QProcess scale;
        scale.setProcessEnvironment(m_env);
        scale.start(QStringLiteral("wine"),
            {QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKCU\\Control Panel\\Desktop"),
                QStringLiteral("/v"), QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                QStringLiteral("/d"), QString::number(m_options.dpi), QStringLiteral("/f")});
        if (!scale.waitForFinished(60000) || scale.exitCode() != 0)
            return false;
    }
    QProcess settle;
    settle.setProcessEnvironment(m_env);
    // wineserver -w waits for the wine server to end, so the prefix is complete on disk before its
    // folders and user.reg are read.
    settle.start(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    settle.waitForFinished(120000);
    // Success is judged by a user folder existing under drive_c/users.
    return !wineUserFolder().isEmpty();
}

QString DesktopSession::wineUserFolder() const
{
    const QDir users(QDir(m_root.path()).filePath(QStringLiteral("wine/drive_c/users")));
    // The first folder other than Public in entryList's default name order is taken as the user;
    // empty when there is none.
    for (const QString& name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name != QLatin1String("Public"))
            return users.filePath(name);
    }
    return {};
}

QString DesktopSession::musicFolder() const
{
    return underWine() ? QDir(wineUserFolder()).filePath(QStringLiteral("Music"))
                       : QDir(home()).filePath(QStringLiteral("Music"));
}

QString DesktopSession::localAppData() const
{
    return underWine() ? QDir(wineUserFolder()).filePath(QStringLiteral("AppData/Local")) : QString();
}

QString DesktopSession::appData() const
{
    return underWine() ? QDir(wineUserFolder()).filePath(QStringLiteral("AppData/Roaming/Tavix Music"))
                       : QDir(home()).filePath(QStringLiteral(".local/share/Tavix Music"));
}

QString DesktopSession::windowsTemp() const
{
    if (!underWine())
        return {};
    // Under [Environment]: "TEMP"="C:\\users\\NAME\\Temp", or with %USERPROFILE% for the user's
    // folder; a registry file doubles each backslash.
    QFile registry(QDir(m_root.path()).filePath(QStringLiteral("wine/user.reg")));
    if (!registry.open(QIODevice::ReadOnly))
        return {};
    // The optional str(2): prefix matches values stored as expandable strings; group 1 is the
    // quoted path.
    static const QRegularExpression temp(
        QStringLiteral(R"re(^"TEMP"=(?:str\(2\):)?"([^"]+)"$)re"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = temp.match(QString::fromUtf8(registry.readAll()));
    if (!match.hasMatch())
        return {};
    QString windowsPath = match.captured(1).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const QString user = QFileInfo(wineUserFolder()).fileName();
    windowsPath.replace(QStringLiteral("%USERPROFILE%"), QStringLiteral("C:\\users\\") + user, Qt::CaseInsensitive);
    // Only paths on drive C: can be mapped into the prefix's drive_c folder.
    if (!windowsPath.startsWith(QStringLiteral("C:\\"), Qt::CaseInsensitive))
        return {};
    return QDir(m_root.path())
        .filePath(QStringLiteral("wine/drive_c/") + windowsPath.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool DesktopSession::restartApp(const QString& hostedService)
{
    // Refused while the program still runs; the new address stays in m_env, so any later start
    // uses it too.
    if (appRunning())
        return false;
    m_env.insert(Endpoints::variableName(Endpoint::HostedService), hostedService);
    return startApp();
}

QRgb DesktopSession::coverColour(int song)
{
    static const QRgb covers[] = {0xffd84315, 0xff2e7d32, 0xff1565c0, 0xff6a1b9a, 0xfff9a825};
    // Songs cycle through five colours, so song 5 gets song 0's colour.
    return covers[song % 5];
}

int DesktopSession::toneHertz(int song)
{
    // Song 0 sounds at 330 Hz, song 1 at 440 Hz, song 2 at 550 Hz.
    return 330 + 110 * song;
}

QString DesktopSession::songFolder(int song)
{
    static const QString folders[] = {
        QStringLiteral("فرقة النور"), QStringLiteral("Çağrı Öztürk"), QStringLiteral("山田 花子")};
    // Songs cycle through three folders, so songs 0 and 3 share one.
    return folders[song % 3];
}

bool DesktopSession::writeSongs()
{
    const QDir music(musicFolder());
    if (!music.mkpath(QStringLiteral(".")))
        return false;
    for (int i = 0; i < m_options.songs; ++i) {
        // Titles not given fall back to a letter per index: song 0 is "E2E Song A", song 2 "E2E
        // Song C".
        const QString title = m_options.titles.value(i, QStringLiteral("E2E Song %1").arg(QChar(u'A' + i)));
        const QString folder = songFolder(i);
        if (!music.mkpath(folder))
            return false;
        // E.g. the first song lands at Music/<its folder>/E2E Song A.mp3.
        const QString path = music.filePath(folder + QLatin1Char('/') + title + QStringLiteral(".mp3"));
        QProcess ffmpeg;
        // ffmpeg's lavfi source computes the song's tone at amplitude 0.5 plus the shared treble
        // at 0.1, sampled at 44.1 kHz for songSeconds, then encodes it to a 96 kbit/s MP3 with
        // title, artist and album tags.
        ffmpeg.start(AudioFiles::ffmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("aevalsrc=0.5*sin(2*PI*%1*t)+0.1*sin(2*PI*%2*t):s=44100:d=%3")
                    .arg(toneHertz(i))
                    .arg(trebleHertz)
                    .arg(m_options.songSeconds),
                QStringLiteral("-metadata"), QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                QStringLiteral("artist=E2E Artist"), QStringLiteral("-metadata"), QStringLiteral("album=E2E Album"),
                QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("96k"),
                path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return false;
        // The cover is a 96-pixel PNG in the song's colour; the mask drops the alpha byte and
        // keeps the RGB part.
        if (!AudioFiles::embedPicture(path, AudioFiles::png(96, coverColour(i) & 0xffffff)))
            return false;
        // A title is recorded only once its file and cover are written, so songTitles lists
        // complete songs only.
        m_titles.append(title);
    }
    return true;
}

bool DesktopSession::startApp()
{
    // QT_QPA_PLATFORM=xcb keeps the program on X11, where the harness can see and drive its
    // window.
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    // Not started through spawn: output and errors share one log that appOutput reads, and the
    // working folder is the session home.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(appLog());
    process->setWorkingDirectory(home());
    const QStringList command = appCommand();
    process->start(command.first(), command.mid(1));
    // A restart replaces m_app, while the ended process stays in m_processes until the session
    // ends.
    m_app = process.get();
    m_processes.push_back(std::move(process));
    // Only the process start is awaited, not a window; AppWindow::find waits for that.
    return m_app->waitForStarted(startMs);
}

QStringList DesktopSession::appCommand() const
{
    if (underWine())
        return {QStringLiteral("wine"), m_options.windowsProgram};
    return {QStringLiteral(TAVIX_OUT_DIR) + QStringLiteral("/tavix-music")};
}

std::optional<int> DesktopSession::startSecondCopy(int timeoutMs)
{
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // This copy is not kept in m_processes; it either ends within the limit or is killed here.
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.setStandardOutputFile(QDir(m_root.path()).filePath(QStringLiteral("second-copy.log")));
    second.setWorkingDirectory(home());
    const QStringList command = appCommand();
    second.start(command.first(), command.mid(1));
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished(3000);
        return std::nullopt;
    }
    // A crash gives no code, so callers see only exits the program made itself.
    return second.exitStatus() == QProcess::NormalExit ? std::optional(second.exitCode()) : std::nullopt;
}

std::optional<int> DesktopSession::waitForAppExit(int timeoutMs)
{
    // waitForFinished also returns false when the program had already ended, so the state check
    // still yields its exit code in that case.
    if (!m_app || !m_app->waitForFinished(timeoutMs))
        return m_app && m_app->state() == QProcess::NotRunning ? std::optional(m_app->exitCode()) : std::nullopt;
    return m_app->exitCode();
}

qint64 DesktopSession::appPid() const
{
    return m_app ? m_app->processId() : 0;
}

bool DesktopSession::appRunning() const
{
    return m_app && m_app->state() == QProcess::Running;
}

QString DesktopSession::appLog() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("tavix-music.log"));
}

QByteArray DesktopSession::appOutput() const
{
    QFile log(appLog());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

namespace {

struct Activity {
    qint64 nanoseconds = 0; // run and run-queue time of every thread
    bool runnable = false;  // some thread runs, waits to run or waits on the disk
};

// Read from /proc: the scheduler's time of every thread of a process and their states.
Activity activityOf(qint64 pid)
{
    Activity activity;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = schedstat.readAll().split(' ');
            // The first two schedstat fields are time on a CPU and time waiting in the run queue,
            // both in nanoseconds; missing fields count as 0.
            activity.nanoseconds += fields.value(0).toLongLong() + fields.value(1).trimmed().toLongLong();
        }
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (stat.open(QIODevice::ReadOnly)) {
            // "pid (name) S ...": the name may hold spaces and brackets, the state follows the last ')'.
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            // Skipping ") " reaches the state letter, e.g. "123 (a b) S 1 …" gives 'S'; an
            // unreadable line counts as sleeping.
            const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'S';
            if (state == 'R' || state == 'D')
                activity.runnable = true;
        }
    }
    return activity;
}

} // namespace

bool DesktopSession::quiet(int windowMs) const
{
    if (!appRunning() || !m_xServer)
        return false;
    // Both the program and the X server are measured because a frame costs time in each.
    const qint64 pids[] = {m_app->processId(), m_xServer->processId()};
    Activity before[2];
    for (int i = 0; i < 2; ++i)
        before[i] = activityOf(pids[i]);
    QThread::msleep(windowMs);
    // A timer tick or a bus message costs some microseconds; a frame costs milliseconds.
    constexpr qint64 idleNanoseconds = 1'500'000;
    for (int i = 0; i < 2; ++i) {
        const Activity after = activityOf(pids[i]);
        // Over a 100 ms window, 1.2 ms of added scheduler time still counts as idle and 2 ms does
        // not; any thread running or in disk wait at the end fails at once.
        if (after.runnable || after.nanoseconds - before[i].nanoseconds > idleNanoseconds)
            return false;
    }
    return true;
}

std::optional<QByteArray> DesktopSession::run(const QString& program, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(program, arguments);
    // On timeout the helper is killed and reaped briefly so no process outlives the call.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // A non-zero exit counts as failure, which lets polling callers such as the xprop and pactl
    // waits simply retry.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace tavix::test
