// The two engine runs of the download flow: the built-in engine song by song, and spotDL.
#include <QRegularExpression>
#include <algorithm>

#include "services/downloads/DownloadFlow.h"
#include "services/downloads/SongDownloader.h"
#include "services/library/DownloadService.h"
#include "services/net/YouTubeClient.h"

namespace {

const QString twoBlanks = QStringLiteral("  ");

} // namespace

SongDownloader::Limits DownloadFlow::engineLimits() const
{
    SongDownloader::Limits limits;
    limits.ranges.wait = m_hooks.retryPause;
    return limits;
}

QCoro::Task<int> DownloadFlow::downloadBuiltIn(QString link)
{
    QPointer<DownloadFlow> self(this);
    YouTubeClient client;
    SongDownloader engine(client, m_covers, engineLimits());
    int ok = 0;
    QStringList failed;
    std::optional<QString> firstName;
    std::exception_ptr runError;
    try {
        if (!m_downloads)
            throw std::runtime_error("no download service");
        auto resolving = engine.resolve(link);
        const QList<DownloadTrack> tracks = co_await std::move(resolving);
        if (!self)
            co_return 0;
        if (shown()) {
            m_state.total = int(tracks.size());
            m_state.done = 0;
            m_state.startedAt = now();
            notify();
        }
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            if (!self || !shown() || !m_downloads)
                break;
            const DownloadTrack& track = tracks[i];
            const QString label = track.label();
            m_state.status = t(QStringLiteral("dl_preparing")) + twoBlanks + label;
            m_state.fraction.reset();
            notify();
            std::exception_ptr songError;
            try {
                auto onClientFailed = [self, label](const QString& name, std::exception_ptr error) {
                    if (self)
                        self->logError(label + QStringLiteral(" [") + name + QLatin1Char(']'), errorText(error));
                };
                auto onProgress = [self, label](double fraction) {
                    if (!self || !self->shown())
                        return;
                    self->m_state.status = self->t(QStringLiteral("dl_to_device")) + twoBlanks + label;
                    self->m_state.fraction = fraction;
                    self->notify();
                };
                auto downloading = engine.download(track, *m_downloads, onClientFailed, onProgress);
                const LocalSong song = co_await std::move(downloading);
                if (!self)
                    co_return 0;
                m_downloaded.append(song);
                ++ok;
                if (!firstName)
                    firstName = label;
            } catch (...) {
                songError = std::current_exception();
            }
            if (!self)
                co_return 0;
            if (songError) {
                logError(label, errorText(songError));
                failed.append(label);
                // The only song of the link ends the run as a failure of the link.
                if (tracks.size() == 1)
                    std::rethrow_exception(songError);
            }
            if (shown()) {
                m_state.done = int(i) + 1;
                m_state.fraction.reset();
                notify();
            }
        }
        if (ok > 0)
            setLink(QString());
        const int n = int(tracks.size());
        setSummary(ok, n, failed);
        if (ok == 0)
            toast(QStringLiteral("dl_failed"));
        else if (ok < n)
            toast(QStringLiteral("dl_partial"),
                {{QStringLiteral("ok"), QString::number(ok)}, {QStringLiteral("n"), QString::number(n)},
                    {QStringLiteral("fail"), QString::number(n - ok)}});
        else if (n == 1)
            toast(QStringLiteral("dl_added_one"), {{QStringLiteral("name"), firstName.value_or(QString())}});
        else
            toast(QStringLiteral("dl_added_n"), {{QStringLiteral("count"), QString::number(ok)}});
    } catch (...) {
        runError = std::current_exception();
    }
    client.close();
    if (!self)
        co_return ok;
    if (runError) {
        logError(link, errorText(runError));
        toastFailure(runError);
    }
    endBusy();
    co_return ok;
}

QCoro::Task<int> DownloadFlow::downloadWithSpotdl(QString link)
{
    static const QRegularExpression found(
        QStringLiteral("Found (\\d+) songs?"), QRegularExpression::CaseInsensitiveOption);
    QPointer<DownloadFlow> self(this);
    QStringList tail;
    int count = 0;
    std::exception_ptr runError;
    m_state.total = 1;
    notify();
    try {
        if (!m_downloads)
            throw std::runtime_error("no download service");
        auto onCount = [self](int n) {
            if (!self)
                return;
            self->m_state.done = n;
            self->notify();
        };
        auto onLine = [self, &tail](const QString& line) {
            tail.append(line);
            if (tail.size() > spotdlTailLines)
                tail.removeFirst();
            if (!self || !self->shown())
                return;
            self->m_state.status = line;
            const QRegularExpressionMatch match = found.match(line);
            if (match.hasMatch())
                self->m_state.total = match.captured(1).toInt();
            self->notify();
        };
        auto running = m_spotdl.download(link, *m_downloads, onCount, onLine);
        const SpotdlResult result = co_await std::move(running);
        if (!self)
            co_return 0;
        m_downloaded = result.added;
        count = int(result.added.size());
        setSummary(count, std::max(count + int(result.failedNames.size()), m_state.total), result.failedNames);
        if (!result.errors.isEmpty())
            logError(
                link, (result.errors + QStringList{QStringLiteral("--- spotDL ---")} + tail).join(QLatin1Char('\n')));
        if (count > 0)
            setLink(QString());
        const int errors = int(result.errors.size());
        if (count == 0)
            toast(result.errors.isEmpty() ? QStringLiteral("dl_failed") : result.errors.last());
        else if (errors > 0)
            toast(QStringLiteral("dl_partial"),
                {{QStringLiteral("ok"), QString::number(count)}, {QStringLiteral("n"), QString::number(count + errors)},
                    {QStringLiteral("fail"), QString::number(errors)}});
        else if (count == 1)
            toast(QStringLiteral("dl_added_one"),
                {{QStringLiteral("name"),
                    result.added.first().artist + QStringLiteral(" - ") + result.added.first().title}});
        else
            toast(QStringLiteral("dl_added_n"), {{QStringLiteral("count"), QString::number(count)}});
    } catch (...) {
        runError = std::current_exception();
    }
    if (!self)
        co_return count;
    if (runError) {
        logError(link, errorText(runError) + QStringLiteral("\n--- spotDL ---\n") + tail.join(QLatin1Char('\n')));
        // A link the runner refuses says why, as the built-in engine does.
        toastFailure(runError);
    }
    endBusy();
    co_return count;
}
