#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "channel/Codec.h"

namespace tavix::test {

// A copy of the host program in a private folder (with the fake app in its data/ unless told
// otherwise), its own home and runtime folders, and the bridge the fake app connects to.
// Under scripts/test the host runs on the X server that the test session started
// (TAVIX_TEST_DISPLAY); otherwise on Qt's offscreen platform.
class HostProcess {
public:
    enum class App { Fake, Real, None };
    explicit HostProcess(App app = App::Fake);
    ~HostProcess();

    // Paths shared by every host started from this fixture (same user folders).
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString stateFile() const;
    QString runtimeDir() const { return m_root.filePath(QStringLiteral("runtime")); }
    // The folder of the program's copy (its tools folder "spotdl" and "crash.log" go there).
    QString programDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QProcessEnvironment environment() const;

    // Starts a copy of the host; the first one also waits for the fake app to connect.
    QProcess* start(const QStringList& arguments = {}, const QProcessEnvironment& extra = {});
    bool waitForApp(int timeoutMs = 10000);

    // The fake app's frames.
    std::vector<std::string> helloArguments;
    std::vector<channel::Message> fromHost;
    std::vector<QByteArray> rawFromHost;
    bool shutdownSeen = false;
    // The fake app's notes in order, with "shutdown" where the host called it.
    std::vector<std::string> appNotes;

    void sendRaw(const std::vector<uint8_t>& bytes);
    // Lets the fake app start a child process (kept as a QProcess, or detached).
    void spawn(const QStringList& command, bool detached = false);
    // Lets the fake app run a modal file dialog.
    void runDialog();
    // Sends a call and waits for its reply.
    std::optional<channel::Reply> call(const std::string& method, channel::Value argument = {}, int timeoutMs = 5000);
    // Waits for the host's event with this method and argument, counting from `from`.
    bool waitForEvent(const std::string& method, const channel::Value& argument, size_t from = 0, int timeoutMs = 5000);

private:
    void sendFrame(char type, const std::vector<uint8_t>& bytes);
    void onConnection();
    void onData();

    QTemporaryDir m_root;
    QString m_program;
    QLocalServer m_bridge;
    QLocalSocket* m_app = nullptr;
    QByteArray m_buffer;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    uint32_t m_nextId = 1000;
};

} // namespace tavix::test
