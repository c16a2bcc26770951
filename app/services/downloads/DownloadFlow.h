#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "models/account/DownloadQuota.h"
#include "models/library/LocalSong.h"
#include "services/downloads/DownloadFlowHooks.h"
#include "services/downloads/SongDownloader.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/locale/L.h"
#include "services/store/SettingsService.h"

class AccountService;
class DownloaderProgress;
class AccountException;
class CoverArt;
class DownloadService;

// What the downloader panel shows; changed only by the flow.
struct DownloadFlowState {
    bool busy = false;
    std::optional<QString> status;  // the progress card shows while it is set
    std::optional<double> fraction; // the current song, 0..1
    int total = 0;
    int done = 0;
    std::optional<QDateTime> startedAt;
    int summaryOk = 0;
    int summaryTotal = 0;
    QStringList summaryFailed;
    std::optional<DownloadQuota> quota;
    bool quotaLoading = false;
    bool quotaError = false;
    std::optional<QString> quotaUserId;
    QStringList errorLog; // newest first
};

// The downloader panel's flow without its widgets: from a pasted or picked link to new songs
// in the library, through the sign-in and legal-notice gates, the collection question, the
// account's daily quota (used before the run, refunded when nothing arrived), one of the two
// engines (spotDL when its tools are there, else the built-in one), the summary, the optional
// playlist and the staff-only error log. Dialogs, messages, the clipboard, the clock and
// "still shown" come from the hooks. Every state change emits `changed` and publishes the
// progress for the side navigation.
class DownloadFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLogEntries = 20;
    static constexpr int stackLines = 8;
    static constexpr int spotdlTailLines = 40;

    // Publishes its progress to `progress` when one is given; spotDL runs from `toolsFolder`
    // when it is there. `covers` outlives the flow.
    DownloadFlow(DownloadService* downloads, AccountService* accounts, SettingsService settings, CoverArt& covers,
        DownloadFlowHooks hooks, DownloaderProgress* progress, QString toolsFolder, QObject* parent = nullptr);
    ~DownloadFlow() override;

    // Starts following the account and loads the quota (the panel's first showing).
    void start();

    const DownloadFlowState& state() const { return m_state; }
    QString link() const { return m_link; }
    void setLink(const QString& link);

    // The whole run for the link field's text.
    QCoro::Task<> download();
    QCoro::Task<> loadQuota();
    void goPremium();
    // The clipboard's trimmed text replaces the link unless it is empty.
    void paste();
    void closeSummary();
    void copySummary();
    void copyLog();
    void clearLog();

    // Shows this state as if a run had left it, signed in or out, as staff or not (the screen
    // catalog's fixtures); the account is not asked while it lasts.
    void showPreview(const DownloadFlowState& state, bool signedIn, bool staff);

    bool isStaff() const;
    bool signedIn() const;
    // Progress of the whole run: none when unknown.
    std::optional<double> overall() const;
    static std::optional<double> overallOf(int total, int done, std::optional<double> fraction);
    // "[hh:mm:ss] context\nerror", then the first eight lines of the trimmed stack.
    static QString logEntry(
        const QTime& time, const QString& context, const QString& error, const std::optional<QString>& stack);
    // "SongDownloaderException: key" or the error's own text.
    static QString errorText(std::exception_ptr error);
    // "AccountException: error (HTTP status) body".
    static QString accountErrorText(const AccountException& error);
    // The whole-number percentage of a share, rounded down (0.29 is 29).
    static int percent(double share);

Q_SIGNALS:
    void changed();
    void linkChanged();

private:
    QCoro::Task<bool> ensureDisclaimerAccepted();
    // The steps of a download, in order: the state of a new run; for a collection, whether its
    // songs also become a playlist (false: the run has ended); the songs fetched, by spotDL when
    // it is there; the quota given back when none came.
    void beginRun();
    QCoro::Task<bool> askCollectionPlaylist(QString link, QString kind);
    QCoro::Task<int> runDownload(QString link);
    QCoro::Task<> refund(QString ticket);
    // True when the quota was used; false after a refusal (already handled).
    QCoro::Task<bool> useQuota(QString link, std::optional<QString>& ticket);
    QCoro::Task<> refusedQuota(AccountException error);
    QCoro::Task<int> downloadBuiltIn(QString link);
    // The built-in engine's limits, its stream retries pausing as the hooks say.
    SongDownloader::Limits engineLimits() const;
    QCoro::Task<int> downloadWithSpotdl(QString link);
    void maybeCreatePlaylist();
    void setSummary(int ok, int total, const QStringList& failed);
    void endBusy();
    void logError(const QString& context, const QString& error, const std::optional<QString>& stack = std::nullopt);
    void onAccountChanged();
    void toast(const QString& textOrKey, const L::Params& params = {});
    // A run's failure as a message: a downloader refusal says its key, anything else "dl_failed".
    void toastFailure(std::exception_ptr failure);
    QString t(const QString& key, const L::Params& params = {}) const;
    bool shown() const;
    QDateTime now() const;
    // After every state change.
    void notify();

    QPointer<DownloadService> m_downloads;
    QPointer<AccountService> m_accounts;
    SettingsService m_settings;
    CoverArt& m_covers;
    DownloadFlowHooks m_hooks;
    QPointer<DownloaderProgress> m_progress;
    SpotdlRunner m_spotdl;
    DownloadFlowState m_state;
    QString m_link;
    QList<LocalSong> m_downloaded;
    bool m_createPlaylist = false;
    std::optional<QString> m_playlistName;
    bool m_started = false;
    std::optional<std::pair<bool, bool>> m_preview; // signed in, staff
};
