/*
 * Runs spotDL as a child process in the music folder and records the audio files it adds there.
 * download first checks the link, the folder and the tools, and notes the audio files already
 * present. It then starts the tool with the tools folder leading the search path and sends both
 * output channels, line by line, into a SpotdlOutput until the process finishes. m_process is set
 * only while a run is awaited, so the quit handler and the destructor end only a child that is
 * still running. The static helpers that build paths, the environment and the arguments need no
 * runner.
 */
#include "services/downloads/SpotdlRunner.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QUrl>
#include <memory>

#include "services/common/AppPaths.h"
#include "services/common/PartFile.h"
#include "services/downloads/SongDownloaderException.h"
#include "services/downloads/SpotdlOutput.h"
#include "services/library/DownloadService.h"

namespace {

// These are matched against the lowercased text after the last dot of a path.
const QStringList& audioExtensions()
{
    static const QStringList extensions = {QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".opus"),
        QStringLiteral(".ogg"), QStringLiteral(".flac"), QStringLiteral(".wav")};
    return extensions;
}

} // namespace

SpotdlRunner::SpotdlRunner(QString toolsFolder, QObject* parent)
    : QObject(parent), m_toolsFolder(std::move(toolsFolder))
{
    // Quitting ends the tool too: it must not go on writing into the music folder.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The runner is the connection's context, so this handler goes away when the runner is
        // destroyed.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_process)
                endChild(*m_process);
        });
    }
}

SpotdlRunner::~SpotdlRunner()
{
    if (m_process)
        endChild(*m_process);
}

QString SpotdlRunner::programToolsFolder()
{
    return QDir(AppPaths::programDir()).filePath(QStringLiteral("spotdl"));
}

QString SpotdlRunner::toolFor(const QString& toolsFolder, const QString& name, Platform platform)
{
    const bool windows = platform == Platform::Windows;
    // With tools folder "C:/t" and name "spotdl", Windows gives "C:\t\spotdl.exe". Linux with
    // "/opt/t" gives "/opt/t/spotdl".
    return nativePath(QDir(toolsFolder).absoluteFilePath(windows ? name + QStringLiteral(".exe") : name), platform);
}

QString SpotdlRunner::nativePath(QString path, Platform platform)
{
    // Windows is handed its own separators: the tool reads them back in its messages and paths.
    if (platform == Platform::Windows)
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

bool SpotdlRunner::available(const QString& toolsFolder)
{
    return QFileInfo(tool(toolsFolder, QStringLiteral("spotdl"))).isFile() && !unsafeReason(toolsFolder);
}

QStringList SpotdlRunner::environmentFor(const QStringList& environment, const QString& toolsDir, Platform platform)
{
    const bool windows = platform == Platform::Windows;
    const QString separator = windows ? QStringLiteral(";") : QStringLiteral(":");
    const QString folder = nativePath(toolsDir, platform);
    QStringList result;
    bool pathSet = false;
    for (const QString& entry : environment) {
        // The search starts at index 1, so an entry whose name itself begins with "=" is split at
        // its second "=".
        const qsizetype equals = entry.indexOf(QLatin1Char('='), 1);
        const QString name = equals < 0 ? entry : entry.left(equals);
        const bool isPath = windows ? name.toUpper() == QLatin1String("PATH") : name == QLatin1String("PATH");
        // Only the first PATH entry is rewritten, and later matches are copied unchanged. Linux
        // "PATH=/usr/bin" with tools "/opt/t" becomes "PATH=/opt/t:/usr/bin". On Windows the
        // original spelling of the name, such as "Path", is kept.
        if (!pathSet && isPath) {
            pathSet = true;
            result.append(
                name + QLatin1Char('=') + folder + separator + (equals < 0 ? QString() : entry.mid(equals + 1)));
            continue;
        }
        result.append(entry);
    }
    // With no PATH at all, the entry holds only the folder followed by a trailing separator.
    if (!pathSet)
        result.append(QStringLiteral("PATH=") + folder + separator);
    const QStringList switches = {
        QStringLiteral("PYTHONIOENCODING=utf-8"), QStringLiteral("PYTHONUTF8=1"), QStringLiteral("NO_COLOR=1")};
    // Every existing entry of the same name is removed before the switch is appended
    // (case-insensitively on Windows), so each switch appears exactly once with this value.
    for (const QString& entry : switches) {
        const QString name = entry.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        result.removeIf(
            [&](const QString& e) { return e.startsWith(name, windows ? Qt::CaseInsensitive : Qt::CaseSensitive); });
        result.append(entry);
    }
    return result;
}

QStringList SpotdlRunner::arguments(const QString& link, const QString& outputDir, const QString& ffmpeg)
{
    // The braces in the template are spotDL's placeholders. This is why a folder path containing
    // braces is refused in download.
    return {QStringLiteral("download"), link.trimmed(), QStringLiteral("--output"),
        QDir::toNativeSeparators(QDir(outputDir).filePath(QStringLiteral("{artists} - {title}.{output-ext}"))),
        QStringLiteral("--ffmpeg"), ffmpeg, QStringLiteral("--format"), QStringLiteral("mp3"),
        QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--simple-tui"), QStringLiteral("--headless"),
        QStringLiteral("--print-errors"), QStringLiteral("--log-level"), QStringLiteral("INFO")};
}

bool SpotdlRunner::acceptsLink(const QString& link)
{
    // Only the scheme and a substring of the host are tested. "open.spotify.com" passes, and so
    // does any host that merely contains one of the words.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return host.contains(QLatin1String("spotify")) || host.contains(QLatin1String("youtube"))
        || host.contains(QLatin1String("youtu.be"));
}

QStringList SpotdlRunner::audioFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    if (!dir.exists())
        return files;
    // Hidden files are included. NoSort keeps the file system's listing order. As an example,
    // "/m/Song.MP3" lowercases to the suffix ".mp3" and matches.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort)) {
        const QString lower = entry.absoluteFilePath().toLower();
        const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
        if (dot >= 1 && audioExtensions().contains(lower.mid(dot)))
            files.append(nativePath(entry.absoluteFilePath(), hostPlatform()));
    }
    return files;
}

QCoro::Task<SpotdlResult> SpotdlRunner::download(QString link, DownloadService& downloads,
    std::function<void(int)> onCount, std::function<void(const QString&)> onLine)
{
    // All checks run before anything is started, so a refused call leaves the folder untouched.
    if (!acceptsLink(link))
        throw SongDownloaderException(QStringLiteral("dl_err_bad_link"));
    const QString folder = downloads.importDir();
    if (folder.contains(QLatin1Char('{')) || folder.contains(QLatin1Char('}')))
        throw FileError(
            "the music folder's path holds \"{\" or \"}\", which spotDL would read as part of its file names");
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isReadable())
        throw FileError("cannot read the music folder " + folder.toStdString());
    const QString tools = m_toolsFolder;
    if (!available(tools))
        throw FileError("spotDL is not in the tools folder " + tools.toStdString());

    // A file counts as this run's when its lowercased path was not there before and it was
    // modified no earlier than two seconds before the start.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
    QSet<QString> before;
    for (const QString& file : audioFiles(folder))
        before.insert(file.toLower());

    // The frame owns the process: a runner that goes first only ends it.
    const std::shared_ptr<QProcess> process(new QProcess, [](QProcess* p) { p->deleteLater(); });
    const auto output = std::make_shared<SpotdlOutput>();
    output->onCount = std::move(onCount);
    output->onLine = std::move(onLine);
    // There is one reader per channel, so a half line from stdout and one from stderr never join.
    const auto readers = std::make_shared<std::pair<SpotdlLineReader, SpotdlLineReader>>();
    const auto drain = [process, output, readers](bool errors) {
        SpotdlLineReader& reader = errors ? readers->second : readers->first;
        const QByteArray bytes = errors ? process->readAllStandardError() : process->readAllStandardOutput();
        for (const QString& line : reader.feed(bytes))
            output->handleLine(line);
    };
    QProcessEnvironment environment;
    for (const QString& entry :
        environmentFor(QProcessEnvironment::systemEnvironment().toStringList(), tools, hostPlatform())) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='), 1);
        environment.insert(entry.left(equals), equals < 0 ? QString() : entry.mid(equals + 1));
    }
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setProgram(tool(tools, QStringLiteral("spotdl")));
    process->setArguments(arguments(link, folder, ffmpegPath(tools)));
    prepareChild(*process);
    connect(process.get(), &QProcess::readyReadStandardOutput, this, [drain] { drain(false); });
    connect(process.get(), &QProcess::readyReadStandardError, this, [drain] { drain(true); });

    QPointer<SpotdlRunner> self(this);
    QPointer<DownloadService> service(&downloads);
    process->start();
    // If the process does not start within 30 s, this throws before m_process is set, so nothing
    // else will try to end it.
    if (!process->waitForStarted(30000))
        throw FileError("cannot start spotDL: " + process->errorString().toStdString());
    m_process = process.get();
    // A child that has already exited would never emit finished again, so the await is skipped.
    if (process->state() != QProcess::NotRunning) {
        auto finished = qCoro(process.get(), &QProcess::finished);
        co_await std::move(finished);
    }
    // If the runner or the service was destroyed while waiting, this throws without touching
    // m_process or the library.
    if (!self || !service)
        throw FileError("the spotDL run was discarded");
    m_process = nullptr;
    // The signals are disconnected first, so the bytes still buffered are drained exactly once.
    // Then finish flushes each channel's last unterminated line.
    disconnect(process.get(), nullptr, this, nullptr);
    drain(false);
    drain(true);
    for (const QString& line : readers->first.finish())
        output->handleLine(line);
    for (const QString& line : readers->second.finish())
        output->handleLine(line);

    SpotdlResult result;
    // Each new file is added to the library in listing order.
    for (const QString& file : audioFiles(folder)) {
        if (before.contains(file.toLower()) || QFileInfo(file).lastModified() < start)
            continue;
        result.added.append(service->addFileToLibrary(file));
    }
    result.errors = output->errors();
    // A crash reports -1. The exit code becomes an error only when nothing was added and no error
    // lines were seen, so exit 1 gives "spotdl exit 1".
    const int exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    if (result.added.isEmpty() && exitCode != 0 && result.errors.isEmpty())
        result.errors.append(QStringLiteral("spotdl exit %1").arg(exitCode));
    result.failedNames = output->failedNames();
    co_return result;
}
