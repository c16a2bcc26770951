#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

#include "services/common/SharedResult.h"
#include "services/downloads/SpotdlRunner.h"

class PreferencesStore;

// Measures the integrated loudness (LUFS, EBU R128) of local files with the tools folder's
// ffmpeg and turns it into a gain factor that brings each song towards the mean of the last 12
// songs played. Measurements are cached per path in the preferences store.
class LoudnessService : public QObject {
    Q_OBJECT
public:
    static constexpr int recentLimit = 12;
    static constexpr double defaultTarget = -16.0;
    static constexpr double minGainDb = -12.0;
    static constexpr double maxGainDb = 6.0;
    static constexpr double deadZoneDb = 0.5;

    // Measures with the ffmpeg of `toolsFolder`, and only while spotDL is there too.
    explicit LoudnessService(PreferencesStore& store, QString toolsFolder = SpotdlRunner::programToolsFolder());
    // Whether the tools that measure are there now.
    bool available() const;

    // The file's integrated loudness, or none (not a local file, no tools, failed measurement).
    QCoro::Task<std::optional<double>> lufs(QString path);
    // The linear gain factor for the file; 1.0 when nothing is known.
    QCoro::Task<double> factorFor(QString path);

    // The last integrated loudness of ffmpeg's ebur128 output, or none.
    static std::optional<double> parseIntegrated(const QString& ffmpegOutput);
    // The factor for a song at `lufs` after the given history (no state).
    static double factorAfter(const QList<double>& recent, double lufs);
    // Frame lines go to the verbose level, so only the summary reaches the default output
    // ("framelog=quiet" is refused by ffmpeg before 6).
    static QStringList ffmpegArguments(const QString& path);

    // Limits (90 s for a measurement, 5 s before the cache is written), replaceable for tests.
    void setMeasureTimeout(std::chrono::milliseconds timeout) { m_measureTimeout = timeout; }
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveTimer.setInterval(delay); }
    QList<double> recent() const { return m_recent.value_or(QList<double>()); }

private:
    QCoro::Task<std::optional<double>> measure(QString path);
    QCoro::Task<double> computeFactor(QString path);
    QCoro::Task<> runShared(QString path, SharedResult<std::optional<double>> result);
    QCoro::Task<> runFactor(QString path, SharedResult<double> result);
    void load();
    void loadRecent();
    void scheduleSave();
    void saveCache();
    void saveRecent();

    PreferencesStore& m_store;
    QString m_toolsFolder;
    std::optional<QHash<QString, double>> m_cache;
    QHash<QString, SharedResult<std::optional<double>>> m_inflight;
    QHash<QString, SharedResult<double>> m_factorsInflight;
    QTimer m_saveTimer;
    std::optional<QList<double>> m_recent;
    std::optional<QString> m_lastPath;
    double m_lastFactor = 1.0;
    std::chrono::milliseconds m_measureTimeout{90000};
};
