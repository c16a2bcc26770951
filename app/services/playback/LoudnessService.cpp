/*
 * Measures a local file's integrated loudness by running ffmpeg's ebur128 filter and reading the
 * last summary value from its error output. Values are cached per path in memory and written to
 * the preferences store 5 s after the latest new one. factorFor turns a value into a gain against
 * the mean of the recent levels, then adds the level to that history and stores it at once.
 * Concurrent requests for one path share a single run through m_inflight or m_factorsInflight, and
 * the entry is removed when the run ends. Both stored lists load on first use, and unreadable JSON
 * counts as empty.
 */
#include "services/playback/LoudnessService.h"

#include <QCoroProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "services/common/IgnoredError.h"
#include "services/common/ChildProcessTie.h"
#include "services/common/Guard.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/downloads/SpotdlRunner.h"

LoudnessService::LoudnessService(PreferencesStore& store, QString toolsFolder)
    : m_store(store), m_toolsFolder(std::move(toolsFolder))
{
    m_saveTimer.setSingleShot(true);
    // setSaveDelay can replace this interval; each new value restarts the timer, so a burst of
    // measurements writes once.
    m_saveTimer.setInterval(std::chrono::seconds(5));
    connect(&m_saveTimer, &QTimer::timeout, this, &LoudnessService::saveCache);
}

QStringList LoudnessService::ffmpegArguments(const QString& path)
{
    // The "-f null -" pair decodes and discards the audio, so the filter's report on the error
    // output is the only result.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), path,
        QStringLiteral("-af"), QStringLiteral("ebur128=framelog=verbose"), QStringLiteral("-f"), QStringLiteral("null"),
        QStringLiteral("-")};
}

std::optional<double> LoudnessService::parseIntegrated(const QString& output)
{
    // A line such as "I: -14.2 LUFS" matches; text that is not digits does not. Only the last
    // match is kept, so the final summary wins over any earlier line.
    static const QRegularExpression integrated(QStringLiteral("I:\\s+(-?\\d+(?:\\.\\d+)?)\\s+LUFS"));
    QString last;
    for (auto it = integrated.globalMatch(output); it.hasNext();)
        last = it.next().captured(1);
    if (last.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = last.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double LoudnessService::factorAfter(const QList<double>& recent, double lufs)
{
    // Recent levels of -10 and -14 give a target of -12; a song at -18 then needs +6 dB, which
    // gives a factor of about 1.995.
    double target = defaultTarget;
    if (!recent.isEmpty()) {
        double sum = 0;
        for (double v : recent)
            sum += v;
        target = sum / double(recent.size());
    }
    // With no history the target is -16: a song at -10 gets -6 dB, a factor of about 0.501, while
    // a song at -18 stays at 1.0.
    double gain = target - lufs;
    // With no history the first song is only ever lowered.
    if (recent.isEmpty() && gain > 0)
        gain = 0;
    // A needed +8 dB is held at +6, and a gain under 0.5 dB either way gives exactly 1.0.
    gain = std::clamp(gain, minGainDb, maxGainDb);
    return std::abs(gain) >= deadZoneDb ? std::pow(10.0, gain / 20.0) : 1.0;
}

bool LoudnessService::available() const
{
    return SpotdlRunner::available(m_toolsFolder);
}

QCoro::Task<std::optional<double>> LoudnessService::lufs(QString path)
{
    // With no tools, an empty path or a URL, nothing is run and no value is returned.
    if (!available())
        co_return std::nullopt;
    if (path.isEmpty() || path.contains(QLatin1String("://")))
        co_return std::nullopt;
    load();
    // Only successful values are cached, so a failed file is measured again on a later call.
    if (const auto it = m_cache->constFind(path); it != m_cache->constEnd())
        co_return *it;
    if (const auto it = m_inflight.constFind(path); it != m_inflight.constEnd()) {
        const auto shared = *it;
        co_return co_await shared;
    }
    SharedResult<std::optional<double>> shared;
    // The shared result is registered before the run starts, so any call that arrives during the
    // run waits on it.
    m_inflight.insert(path, shared);
    Guard::start(runShared(path, shared));
    co_return co_await shared;
}

QCoro::Task<> LoudnessService::runShared(QString path, SharedResult<std::optional<double>> result)
{
    QPointer<LoudnessService> self(this);
    std::optional<double> value;
    try {
        auto measuring = measure(path);
        value = co_await std::move(measuring);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a song that cannot be measured plays at its own level");
        value.reset();
    }
    // Removes the entry only if it is still this run's. The result is resolved even when the
    // service is gone, so waiters always wake.
    if (self) {
        if (const auto it = m_inflight.constFind(path); it != m_inflight.constEnd() && it->sameAs(result))
            m_inflight.remove(path);
    }
    result.resolve(value);
}

QCoro::Task<std::optional<double>> LoudnessService::measure(QString path)
{
    QPointer<LoudnessService> self(this);
    // The timeout is read before the first await, while the object is known to exist.
    const std::chrono::milliseconds limit = m_measureTimeout;
    auto process = std::make_unique<QProcess>();
    process->setProgram(SpotdlRunner::ffmpegPath(m_toolsFolder));
    process->setArguments(ffmpegArguments(path));
    process->setStandardOutputFile(QProcess::nullDevice());
    tieToProgram(*process);
    auto wrapped = qCoro(process.get());
    // ffmpeg gets 10 s to start; if it does not start, the file gets no value and nothing is
    // cached.
    auto starting = wrapped.start(QIODevice::ReadOnly, std::chrono::milliseconds(10000));
    const bool started = co_await std::move(starting);
    if (!started)
        co_return std::nullopt;
    auto waiting = wrapped.waitForFinished(limit);
    const bool finished = co_await std::move(waiting);
    if (!finished) {
        // A measurement we stopped waiting for must not go on decoding in the background.
        process->kill();
        // Waits up to 5 s for the killed process to end.
        auto ending = wrapped.waitForFinished(std::chrono::milliseconds(5000));
        co_await std::move(ending);
        co_return std::nullopt;
    }
    // A failed run still prints a summary (all zero), which is no measurement.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return std::nullopt;
    const auto value = parseIntegrated(QString::fromLocal8Bit(process->readAllStandardError()));
    // After the awaits the service may be gone, so the value is returned without touching the
    // cache.
    if (!value || !self)
        co_return value;
    load();
    m_cache->insert(path, *value);
    scheduleSave();
    co_return value;
}

QCoro::Task<double> LoudnessService::factorFor(QString path)
{
    // Asking again for the last song measured returns its factor without adding it to the history
    // a second time.
    if (m_lastPath && *m_lastPath == path)
        co_return m_lastFactor;
    // A second call while the first is still measuring shares its factor, so the song joins
    // the history once.
    if (const auto it = m_factorsInflight.constFind(path); it != m_factorsInflight.constEnd()) {
        const auto shared = *it;
        co_return co_await shared;
    }
    SharedResult<double> shared;
    m_factorsInflight.insert(path, shared);
    Guard::start(runFactor(path, shared));
    co_return co_await shared;
}

QCoro::Task<> LoudnessService::runFactor(QString path, SharedResult<double> result)
{
    QPointer<LoudnessService> self(this);
    double factor = 1.0;
    try {
        auto computing = computeFactor(path);
        factor = co_await std::move(computing);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a song that cannot be measured plays at its own level");
        // Any failure plays the song unchanged.
        factor = 1.0;
    }
    if (self) {
        if (const auto it = m_factorsInflight.constFind(path); it != m_factorsInflight.constEnd() && it->sameAs(result))
            m_factorsInflight.remove(path);
    }
    result.resolve(factor);
}

QCoro::Task<double> LoudnessService::computeFactor(QString path)
{
    QPointer<LoudnessService> self(this);
    auto measuring = lufs(path);
    const std::optional<double> loudness = co_await std::move(measuring);
    // An unmeasured song gets 1.0 and leaves the history as it was.
    if (!loudness || !self)
        co_return 1.0;
    loadRecent();
    // The factor uses the history before this song is added; then the song is appended and the
    // oldest levels are dropped down to 12.
    const double factor = factorAfter(*m_recent, *loudness);
    m_recent->append(*loudness);
    while (m_recent->size() > recentLimit)
        m_recent->removeFirst();
    // The history is written at once, unlike the cache.
    saveRecent();
    m_lastPath = path;
    m_lastFactor = factor;
    co_return factor;
}

void LoudnessService::load()
{
    // Loads once; later calls use the copy in memory, which the measurements keep up to date.
    if (m_cache)
        return;
    QHash<QString, double> map;
    try {
        const auto text = m_store.find(PrefKeys::loudnessCache);
        if (text) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
            // One bad entry discards the whole cache, so every file is measured again.
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                throw std::runtime_error("not an object");
            const QJsonObject object = doc.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isDouble())
                    throw std::runtime_error("not a number");
                map.insert(it.key(), it.value().toDouble());
            }
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable cache is measured again");
        map.clear();
    }
    m_cache = std::move(map);
}

void LoudnessService::loadRecent()
{
    // As with the cache, the list is read only on first use.
    if (m_recent)
        return;
    QList<double> list;
    try {
        const auto text = m_store.find(PrefKeys::loudnessRecent);
        if (text) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
            // Anything but an array of numbers leaves the history empty.
            if (error.error != QJsonParseError::NoError || !doc.isArray())
                throw std::runtime_error("not an array");
            for (const QJsonValue& v : doc.array()) {
                if (!v.isDouble())
                    throw std::runtime_error("not a number");
                list.append(v.toDouble());
            }
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable cache is measured again");
        list.clear();
    }
    m_recent = std::move(list);
}

void LoudnessService::scheduleSave()
{
    m_saveTimer.start();
}

void LoudnessService::saveCache()
{
    // With no cache loaded there is nothing to write.
    if (!m_cache)
        return;
    QJsonObject object;
    for (auto it = m_cache->constBegin(); it != m_cache->constEnd(); ++it)
        object.insert(it.key(), it.value());
    try {
        m_store.set(PrefKeys::loudnessCache, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the cache stays in memory and the next measurement writes it");
    }
}

void LoudnessService::saveRecent()
{
    QJsonArray array;
    // Needs loadRecent first; computeFactor always calls it before this.
    for (double v : *m_recent)
        array.append(v);
    try {
        m_store.set(PrefKeys::loudnessRecent, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the recent levels stay in memory and the next one writes them");
    }
}
