/*
 * Starts throwaway desktop services for the host tests: a session bus, an X server and a sound
 * server. Each runs as a child QProcess with its sockets under one private folder, and
 * environment() hands out their addresses. Each start method records an address or display only
 * after the service reports it. environment() points any service not started at a path that cannot
 * exist, so a program launched with it finds no service instead of the user's own. run() executes
 * helper commands with that same environment.
 */
#include "PrivateDesktop.h"

#include <QDir>
#include <QFile>

#include "support/Await.h"

namespace tavix::test {

namespace {

void stop(std::unique_ptr<QProcess>& p)
{
    // Asks the process to terminate first and kills it only if it is still running after 3 s; the
    // pointer is reset in every case.
    if (p && p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

} // namespace

PrivateDesktop::PrivateDesktop() : m_root(QDir::tempPath() + QStringLiteral("/tavix-desktop-XXXXXX"))
{}

PrivateDesktop::~PrivateDesktop()
{
    // Each stop does nothing for a service that was never started.
    stop(m_pulse);
    stop(m_x);
    stop(m_bus);
}

bool PrivateDesktop::startBus()
{
    m_bus = std::make_unique<QProcess>();
    const QString socket = m_root.filePath(QStringLiteral("bus"));
    m_bus->start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket});
    if (!m_bus->waitForStarted(5000))
        return false;
    // --print-address=1 makes the daemon write its address to standard output. The wait also ends
    // if the daemon dies, and then an empty read means failure.
    spinUntil([this] { return m_bus->canReadLine() || m_bus->state() == QProcess::NotRunning; }, 10000);
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    return !m_busAddress.isEmpty();
}

bool PrivateDesktop::startX()
{
    m_x = std::make_unique<QProcess>();
    // The server writes its display number to standard output once it accepts clients.
    m_x->start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_x->waitForStarted(5000))
        return false;
    // Ends on a line or on the server's exit; display number 1 becomes ":1".
    spinUntil([this] { return m_x->canReadLine() || m_x->state() == QProcess::NotRunning; }, 10000);
    const QString number = QString::fromUtf8(m_x->readLine()).trimmed();
    if (number.isEmpty())
        return false;
    m_display = QLatin1Char(':') + number;
    return true;
}

bool PrivateDesktop::startPulse()
{
    const QString home = m_root.filePath(QStringLiteral("pulse"));
    QDir().mkpath(home);
    // The folder is limited to its owner. It serves as HOME, XDG_RUNTIME_DIR and config home, so
    // the daemon keeps its state there.
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = home + QStringLiteral("/native");
    m_pulse = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    // Removing the bus address keeps the daemon off any session bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_pulse->setProcessEnvironment(env);
    m_pulse->setProcessChannelMode(QProcess::MergedChannels);
    // Loads a unix socket that accepts anonymous clients, two null sinks at different rates and a
    // sine source, giving tests fixed named devices.
    m_pulse->start(QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"), QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket, QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2"), QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=headphones rate=44100 channels=2"), QStringLiteral("-L"),
            QStringLiteral("module-sine-source source_name=microphone frequency=300")});
    if (!m_pulse->waitForStarted(5000))
        return false;
    // Set before polling, because run() passes environment(), and with it PULSE_SERVER, to pactl.
    m_pulseServer = QStringLiteral("unix:") + socket;
    int code = -1;
    const bool up = spinUntil(
        [&] {
            run(QStringLiteral("pactl"), {QStringLiteral("info")}, &code);
            // Stops once pactl info succeeds or the daemon has died; the code check below tells
            // the two apart.
            return code == 0 || m_pulse->state() == QProcess::NotRunning;
        },
        15000);
    if (!up || code != 0)
        return false;
    // Makes the speakers sink and the microphone source the defaults.
    run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
    run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("microphone")});
    return true;
}

QProcessEnvironment PrivateDesktop::environment() const
{
    QProcessEnvironment env;
    // An unset service gets a path that does not exist rather than being left out. That way a
    // merge with the system environment, as run() does, cannot bring in the user's own.
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    else
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    if (!m_display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        // Without X the display is emptied and Qt uses its offscreen platform.
        env.insert(QStringLiteral("DISPLAY"), QString());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("PULSE_SERVER"),
        m_pulseServer.isEmpty() ? QStringLiteral("unix:/nonexistent/pulse") : m_pulseServer);
    return env;
}

QString PrivateDesktop::run(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment mine = environment();
    // Desktop values override system ones key by key.
    for (const QString& key : mine.keys())
        env.insert(key, mine.value(key));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Returns trimmed standard output, such as the window ids that xdotool prints.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace tavix::test
