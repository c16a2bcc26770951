/*
 * Runs copies of the host program from a private temporary folder and plays the app's side of the
 * local-socket bridge that the app library inside the host connects to. The constructor lays out
 * the folder and listens, environment() points the host's home, XDG and runtime folders into it,
 * and start() launches a copy with that environment. Incoming frames (a type byte, a little-endian
 * uint32 length, the body) are parsed by onData into the public vectors and flags, which call,
 * waitForApp and waitForEvent poll through spinUntil. Outgoing frames go through sendFrame to the
 * one current socket, so nothing can be sent before an app has connected.
 */
#include "HostProcess.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "support/Await.h"

namespace tavix::test {

HostProcess::HostProcess(App app) : m_root(QDir::tempPath() + QStringLiteral("/tavix-host-XXXXXX"))
{
    const QDir root(m_root.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("home/.local/share"));
    root.mkpath(QStringLiteral("home/.config"));
    root.mkpath(QStringLiteral("runtime"));
    // The runtime folder is made owner-only (0700), the mode the XDG base directory rules ask of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_program = root.filePath(QStringLiteral("bin/tavix-music"));
    // The host and the chosen library are copied so that each fixture has its own bin/ with
    // data/libapp.so beside the program; App::None copies no library at all.
    QFile::copy(QStringLiteral(TAVIX_HOST_PROGRAM), m_program);
    if (app != App::None) {
        root.mkpath(QStringLiteral("bin/data"));
        QFile::copy(app == App::Real ? QStringLiteral(TAVIX_REAL_APP) : QStringLiteral(TAVIX_FAKE_APP),
            root.filePath(QStringLiteral("bin/data/libapp.so")));
    }
    const QString bridge = root.filePath(QStringLiteral("runtime/bridge"));
    // The socket path lives under runtime/; its full name reaches the library through
    // TAVIX_FAKE_APP_BRIDGE in environment().
    m_bridge.listen(bridge);
    QObject::connect(&m_bridge, &QLocalServer::newConnection, [this] { onConnection(); });
}

HostProcess::~HostProcess()
{
    // Each copy still running is killed and waited on for up to 3 s before the processes and the
    // temporary folder are destroyed.
    for (auto& p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

QString HostProcess::stateFile() const
{
    return QDir(home()).filePath(QStringLiteral(".local/share/Tavix Music/window_state.txt"));
}

QProcessEnvironment HostProcess::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir root(m_root.path());
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TAVIX_FAKE_APP_BRIDGE"), m_bridge.fullServerName());
    // Read from this test process's own environment; without it the host gets Qt's offscreen
    // platform.
    const QString display = qEnvironmentVariable("TAVIX_TEST_DISPLAY");
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    return env;
}

QProcess* HostProcess::start(const QStringList& arguments, const QProcessEnvironment& extra)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // Keys in extra override the fixture's values, e.g. TAVIX_FAKE_APP_FAIL=1 for a single start.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(m_program, arguments);
    // The result of waitForStarted is not checked; the QProcess is kept either way, so callers and
    // the destructor can still inspect its state.
    process->waitForStarted(5000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool HostProcess::waitForApp(int timeoutMs)
{
    // Needs both a socket and a seen hello: onData stores one empty string for an empty hello
    // list, so a non-empty helloArguments means the 'H' frame arrived.
    return spinUntil([this] { return m_app && !helloArguments.empty(); }, timeoutMs);
}

void HostProcess::onConnection()
{
    while (QLocalSocket* socket = m_bridge.nextPendingConnection()) {
        // A later copy's app joins only once the one before it has gone.
        if (m_app && m_app->state() == QLocalSocket::ConnectedState) {
            socket->abort();
            continue;
        }
        m_app = socket;
        m_buffer.clear();
        helloArguments.clear();
        QObject::connect(socket, &QLocalSocket::readyRead, [this] { onData(); });
        // Reads anything that arrived before readyRead was connected.
        onData();
    }
}

void HostProcess::onData()
{
    m_buffer += m_app->readAll();
    // For a buffer of 8 bytes whose length field says 3, one frame is taken; with a length of 10
    // the loop returns and waits for more data.
    while (m_buffer.size() >= 5) {
        const quint32 n = qFromLittleEndian<quint32>(m_buffer.constData() + 1);
        if (static_cast<quint32>(m_buffer.size()) < 5 + n)
            return;
        const char type = m_buffer[0];
        const QByteArray body = m_buffer.mid(5, static_cast<qsizetype>(n));
        m_buffer.remove(0, static_cast<qsizetype>(5 + n));
        const auto* bytes = reinterpret_cast<const uint8_t*>(body.constData());
        if (type == 'H') {
            const channel::Value list = channel::decodeValue(bytes, static_cast<size_t>(body.size()));
            helloArguments.clear();
            for (const channel::Value& v : list.asList())
                helloArguments.push_back(v.asString());
            if (helloArguments.empty())
                helloArguments.push_back(std::string()); // marks the hello as seen
        } else if (type == 'M') {
            rawFromHost.push_back(body);
            // Both vectors grow by one per 'M' frame, so the same index names a message's raw
            // bytes and its decoded form.
            fromHost.push_back(channel::decodeMessage(bytes, static_cast<size_t>(body.size())));
        } else if (type == 'S') {
            shutdownSeen = true;
            appNotes.push_back("shutdown");
        } else if (type == 'N') {
            appNotes.push_back(body.toStdString());
        }
    }
}

void HostProcess::sendRaw(const std::vector<uint8_t>& bytes)
{
    sendFrame('M', bytes);
}

void HostProcess::spawn(const QStringList& command, bool detached)
{
    channel::Value::List words;
    for (const QString& w : command)
        words.emplace_back(w.toStdString());
    // 'D' asks for a detached child, 'P' for one the app keeps; the body is the command as a
    // channel list.
    sendFrame(detached ? 'D' : 'P', channel::encodeValue(channel::Value(std::move(words))));
}

void HostProcess::runDialog()
{
    sendFrame('F', {});
}

void HostProcess::sendFrame(char type, const std::vector<uint8_t>& bytes)
{
    QByteArray frame(1, type);
    const quint32 n = qToLittleEndian(static_cast<quint32>(bytes.size()));
    frame.append(reinterpret_cast<const char*>(&n), 4);
    frame.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // Needs a connected app: m_app stays null until onConnection has run.
    m_app->write(frame);
    m_app->flush();
}

std::optional<channel::Reply> HostProcess::call(const std::string& method, channel::Value argument, int timeoutMs)
{
    // Ids start at 1000 and rise by one per call, above the id 1 that tests write into raw calls.
    const uint32_t id = m_nextId++;
    sendRaw(channel::encodeMessage(channel::MethodCall{id, method, std::move(argument)}));
    std::optional<channel::Reply> found;
    spinUntil(
        [&] {
            // The whole of fromHost is rescanned on every spin; a matching reply stays in
            // fromHost, and found stays empty on timeout.
            for (const auto& m : fromHost) {
                if (const auto* r = std::get_if<channel::Reply>(&m); r && r->id == id)
                    found = *r;
            }
            return found.has_value();
        },
        timeoutMs);
    return found;
}

bool HostProcess::waitForEvent(const std::string& method, const channel::Value& argument, size_t from, int timeoutMs)
{
    return spinUntil(
        [&] {
            // Only entries from index from onward count, so a caller that records fromHost.size()
            // before acting ignores older events with the same argument.
            for (size_t i = from; i < fromHost.size(); ++i) {
                if (const auto* c = std::get_if<channel::MethodCall>(&fromHost[i]);
                    c && c->method == method && c->argument == argument)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

} // namespace tavix::test
