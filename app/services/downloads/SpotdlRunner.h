#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "services/downloads/SpotdlResult.h"

class DownloadService;

// The external downloader spotDL in a tools folder (the program's is "spotdl" beside the running
// program, with its ffmpeg, which also measures loudness): whether it is there, and one run of it
// as a child process in the music folder, its output lines followed, the new audio files recorded.
//
//     SpotdlRunner runner(tools);
//     if (SpotdlRunner::available(tools))
//         SpotdlResult r = co_await runner.download(link, downloads, onCount, onLine);
//
// Only an http(s) link whose host names Spotify or YouTube is handed on (else
// "dl_err_bad_link", nothing started); a music folder whose path holds "{" or "}" is refused
// (the output template would rewrite it). The child ends with its runner: destroying a runner
// while it runs ends the tool and everything it started.
class SpotdlRunner : public QObject {
    Q_OBJECT
public:
    enum class Platform { Linux, Windows };

    // Runs the tools of `toolsFolder`.
    explicit SpotdlRunner(QString toolsFolder, QObject* parent = nullptr);
    ~SpotdlRunner() override;

    // The program's tools folder: its folder + "spotdl".
    static QString programToolsFolder();
    // The path of a tool inside a tools folder, as the platform writes it; ".exe" is added on
    // Windows only. No file test.
    static QString tool(const QString& toolsFolder, const QString& name)
    {
        return toolFor(toolsFolder, name, hostPlatform());
    }
    static QString toolFor(const QString& toolsFolder, const QString& name, Platform platform);
    // The path with the platform's own separators ("\" on Windows).
    static QString nativePath(QString path, Platform platform);
    static QString ffmpegPath(const QString& toolsFolder) { return tool(toolsFolder, QStringLiteral("ffmpeg")); }
    // True when the spotDL program file exists now. On Linux a tools folder or tool that others
    // may write counts as absent (said once on the console).
    static bool available(const QString& toolsFolder);
    const QString& toolsFolder() const { return m_toolsFolder; }

    // Runs spotDL on the link; yields what it added. onCount gets the running number of songs
    // spotDL reported as downloaded, onLine every non-empty output line, trimmed. Fails only
    // when the tool cannot be started or the music folder cannot be read; the tool's own
    // failures are in the result.
    QCoro::Task<SpotdlResult> download(QString link, DownloadService& downloads, std::function<void(int)> onCount,
        std::function<void(const QString&)> onLine);
    bool isRunning() const { return !m_process.isNull(); }

    // The child's environment: `environment` ("NAME=value" entries) with the tools folder put
    // in front of the search path, and the three Python/colour switches set. Linux: exactly
    // "PATH", joined with ":"; Windows: the first name that is "PATH" in any case, ";", the
    // folder with Windows' separators.
    static QStringList environmentFor(const QStringList& environment, const QString& toolsDir, Platform platform);
    // The 15 arguments of a run.
    static QStringList arguments(const QString& link, const QString& outputDir, const QString& ffmpeg);
    // An http(s) link whose host contains "spotify", "youtube" or "youtu.be".
    static bool acceptsLink(const QString& link);
    // The audio files directly in the folder, in listing order, as the platform writes paths.
    static QStringList audioFiles(const QString& folder);
    static Platform hostPlatform();

private:
    // Why the tools may not be used (writable by others), or none.
    static std::optional<QString> unsafeReason(const QString& toolsFolder);
    // Platform side of the child: its own process group on Linux, a job object on Windows, so
    // that ending it ends what it started.
    static void prepareChild(QProcess& process);
    static void endChild(QProcess& process);

    QString m_toolsFolder;
    QPointer<QProcess> m_process;
};
