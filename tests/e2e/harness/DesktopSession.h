#pragma once

#include <QByteArray>
#include <QColor>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::test {

// A desktop of its own for the real program: a private X server (Xvfb) with openbox, a session
// bus without service activation, a PulseAudio with one null sink, a fresh home whose music
// folder holds generated songs with covers, and build/out/tavix-music started there with its
// data/ as a user starts it. Every remote peer points at a refusing loopback port. Everything
// it starts ends with it. Under wine the program is the Windows one, started in a fresh wine
// prefix whose user's music folder (USERPROFILE\Music) holds the songs; wine plays through the
// same sound server.
class DesktopSession {
public:
    struct Options {
        QSize screen{1600, 1000};
        int songs = 3;
        // The first songs' titles (and file names) in place of "E2E Song A", "E2E Song B", ….
        QStringList titles;
        double songSeconds = 5;
        // The Windows program ("Tavix Music.exe") to run under wine instead of the Linux one.
        QString windowsProgram;
        // The hosted service's base address in place of the refusing port, when set.
        QString hostedService;
        // Under wine, the screen's dots per inch as the display settings give them (96 is 100 %,
        // 144 is 150 %); wine's own default when 0.
        int dpi = 0;
        // Called with the program's application-support folder once the songs are made, before
        // the program first starts: to seed its preferences as an earlier run left them.
        std::function<void(const QString& appData)> prepare;
    };

    explicit DesktopSession(Options options);
    DesktopSession() : DesktopSession(Options()) {}
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts everything up to the program; false, with error() saying which part, when a part
    // did not come up.
    bool start();
    QString error() const { return m_error; }

    QString display() const { return m_display; }
    QString home() const;
    bool underWine() const { return !m_options.windowsProgram.isEmpty(); }
    // Where the program looks for songs: the home's Music, or the wine user's.
    QString musicFolder() const;
    // The wine user's LOCALAPPDATA folder; empty on Linux.
    QString localAppData() const;
    // The program's application-support folder ("Tavix Music" in the roaming or data folder).
    QString appData() const;
    // The wine user's TEMP folder as the prefix's user.reg names it; empty on Linux or when the
    // prefix does not name one.
    QString windowsTemp() const;
    // The program started again after it ended, its hosted service at `hostedService`.
    bool restartApp(const QString& hostedService);
    // The program started once more, as a user starts a second copy: its exit code, or none
    // when it did not end within `timeoutMs`.
    std::optional<int> startSecondCopy(int timeoutMs = 60000);
    // Waits for the program to end; its exit code, or none when it did not end in time.
    std::optional<int> waitForAppExit(int timeoutMs);
    // The titles of the generated songs, in the order they were written. The library names a
    // song after its file, so these are the files' names without the extension.
    const QStringList& songTitles() const { return m_titles; }
    // Each generated song is a tone of its own pitch with a quieter overtone in the treble,
    // the same in every song, to tell the songs and the equalizer's treble apart by ear.
    static int toneHertz(int song);
    static constexpr int trebleHertz = 8000;
    // The folder of the music folder that holds the generated song: Arabic, Turkish and CJK
    // names in turn.
    static QString songFolder(int song);
    // The plain colour of the generated song's embedded cover.
    static QRgb coverColour(int song);
    double songSeconds() const { return m_options.songSeconds; }
    qint64 appPid() const;
    bool appRunning() const;
    // What the program printed so far (standard output and error).
    QByteArray appOutput() const;
    // True when neither the program nor the X server ran or waited to run during the next
    // `windowMs`: whatever they were drawing is on the screen. A program that is only slow
    // under load is not quiet, which a still picture alone cannot tell.
    bool quiet(int windowMs) const;

    // Runs a helper (xdotool, playerctl, ffmpeg) in the session and gives its standard output,
    // or none when it failed or took longer than `timeoutMs`.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const;
    QProcessEnvironment environment() const { return m_env; }

private:
    bool startDisplay();
    bool startWindowManager();
    bool startBus();
    bool startSound();
    bool startWine();
    QString wineUserFolder() const;
    QStringList appCommand() const;
    bool writeSongs();
    bool startApp();
    QProcess* spawn(const QString& program, const QStringList& arguments) { return spawn(program, arguments, m_env); }
    QProcess* spawn(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);
    QString appLog() const;

    Options m_options;
    QTemporaryDir m_root;
    QProcessEnvironment m_env;
    QString m_display;
    QString m_error;
    QStringList m_titles;
    std::vector<std::unique_ptr<QProcess>> m_processes; // stopped in reverse order
    QProcess* m_app = nullptr;
    QProcess* m_xServer = nullptr;
};

} // namespace tavix::test
