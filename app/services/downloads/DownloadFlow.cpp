/*
 * Carries out the downloader panel's flow: download() checks the link, the busy flag, sign-in and
 * the stored disclaimer acceptance, then runs beginRun, the optional collection question, the
 * quota use, the engine run and the optional playlist, and refunds the ticket when no song was
 * added. All shown state lives in m_state, and each change goes through notify(), which publishes
 * busy and overall progress and emits changed. Each coroutine holds a QPointer to itself and
 * checks it after every await, since the flow may be destroyed while suspended. shown() from the
 * hooks gates most visible effects, so a gone view gets no toasts, log entries or dialogs.
 */
#include "services/downloads/DownloadFlow.h"

#include <QTime>
#include <cmath>

#include "models/account/DownloadKind.h"
#include "services/accounts/AccountService.h"
#include "services/common/ErrorText.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/library/DownloadService.h"
#include "services/downloads/DownloaderProgress.h"
#include "services/downloads/SongDownloader.h"
#include "services/downloads/SongDownloaderException.h"
#include "services/net/YouTubeClient.h"
#include "services/store/PreferencesStore.h"
#include "services/store/PrefKeys.h"

DownloadFlow::DownloadFlow(DownloadService* downloads, AccountService* accounts, SettingsService settings,
    CoverArt& covers, DownloadFlowHooks hooks, DownloaderProgress* progress, QString toolsFolder, QObject* parent)
    : QObject(parent), m_downloads(downloads), m_accounts(accounts), m_settings(std::move(settings)), m_covers(covers),
      m_hooks(std::move(hooks)), m_progress(progress), m_spotdl(std::move(toolsFolder))
{}

DownloadFlow::~DownloadFlow() = default;

void DownloadFlow::start()
{
    // A second call returns here, so the changed connection is made only once.
    if (m_started)
        return;
    m_started = true;
    if (m_accounts)
        connect(m_accounts, &AccountService::changed, this, &DownloadFlow::onAccountChanged);
    Guard::start(loadQuota());
}

void DownloadFlow::setLink(const QString& link)
{
    // An unchanged link emits nothing, so linkChanged marks only real changes.
    if (link == m_link)
        return;
    m_link = link;
    Q_EMIT linkChanged();
}

bool DownloadFlow::shown() const
{
    // Without a shown hook the flow counts as shown.
    return !m_hooks.shown || m_hooks.shown();
}

QDateTime DownloadFlow::now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentDateTime();
}

QString DownloadFlow::t(const QString& key, const L::Params& params) const
{
    // Without a text hook, keys are looked up with L::ofRuntimeKey under L::fallbackCode.
    return m_hooks.text ? m_hooks.text(key, params) : L::ofRuntimeKey(L::fallbackCode, key, params);
}

void DownloadFlow::toast(const QString& textOrKey, const L::Params& params)
{
    // The message is dropped when the view is gone or there is no toast hook; otherwise it is
    // looked up through t first.
    if (shown() && m_hooks.toast)
        m_hooks.toast(t(textOrKey, params));
}

void DownloadFlow::notify()
{
    // The outside progress indicator gets busy and the overall share; with no publisher only
    // changed is emitted.
    if (m_progress)
        m_progress->update(m_state.busy, overall());
    Q_EMIT changed();
}

void DownloadFlow::showPreview(const DownloadFlowState& state, bool signedIn, bool staff)
{
    // While the pair is set, signedIn and isStaff answer from it instead of the account.
    m_preview = std::make_pair(signedIn, staff);
    m_state = state;
    Q_EMIT changed();
}

bool DownloadFlow::signedIn() const
{
    if (m_preview)
        return m_preview->first;
    return m_accounts && m_accounts->isSignedIn();
}

bool DownloadFlow::isStaff() const
{
    if (m_preview)
        return m_preview->second;
    if (!m_accounts)
        return false;
    const std::optional<AppUser> user = m_accounts->user();
    return user && user->isStaff();
}

std::optional<double> DownloadFlow::overallOf(int total, int done, std::optional<double> fraction)
{
    // With no known song count, the current song's fraction stands for the whole run.
    if (total < 1)
        return fraction;
    // For example, total 4, done 1 and fraction 0.5 give (1 + 0.5) / 4 = 0.375.
    const double x = (done + fraction.value_or(0)) / total;
    // Zero, negative or NaN means nothing is known yet, so none is returned rather than 0.
    if (!(x > 0))
        return std::nullopt;
    // A count past the total is capped, so done 5 of 4 gives 1.
    return std::clamp(x, 0.0, 1.0);
}

std::optional<double> DownloadFlow::overall() const
{
    return overallOf(m_state.total, m_state.done, m_state.fraction);
}

int DownloadFlow::percent(double share)
{
    // The tiny addition keeps a share that is slightly under its decimal value in binary from
    // losing a point: 0.29 * 100 is 28.999999999999996, which floors to 28 without it.
    return int(std::floor(share * 100 + 1e-9));
}

QString DownloadFlow::logEntry(
    const QTime& time, const QString& context, const QString& error, const std::optional<QString>& stack)
{
    QString entry = QLatin1Char('[') + time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + context
        + QLatin1Char('\n') + error;
    if (stack) {
        // The stack is trimmed and cut to its first stackLines (8) lines; a shorter stack is kept
        // whole because mid stops at the end.
        const QStringList lines = stack->trimmed().split(QLatin1Char('\n'));
        entry += QLatin1Char('\n') + lines.mid(0, stackLines).join(QLatin1Char('\n'));
    }
    return entry;
}

void DownloadFlow::toastFailure(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the stored exception's type is tested against the handlers below.
        std::rethrow_exception(failure);
    } catch (const SongDownloaderException& e) {
        // The downloader's key goes through toast, which looks it up as a message key.
        toast(e.key());
    } catch (...) {
        // Anything else is the general download failure.
        toast(QStringLiteral("dl_failed"));
    }
}

QString DownloadFlow::errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SongDownloaderException& e) {
        return QStringLiteral("SongDownloaderException: ") + e.key();
    } catch (const AccountException& e) {
        return accountErrorText(e);
    } catch (...) {
        // Anything else is described by its own text.
        return describeError(error);
    }
}

QString DownloadFlow::accountErrorText(const AccountException& error)
{
    // A missing status shows as "-" and a missing body as nothing: key err_network with neither
    // gives "AccountException: err_network (HTTP -) " with a trailing space.
    const QString status = error.status ? QString::number(*error.status) : QStringLiteral("-");
    const QString body = error.body ? JsonText::toJsonText(*error.body) : QString();
    return QStringLiteral("AccountException: %1 (HTTP %2) %3").arg(error.key(), status, body);
}

void DownloadFlow::logError(const QString& context, const QString& error, const std::optional<QString>& stack)
{
    // A hidden view gets no entry; the error is dropped, not queued.
    if (!shown())
        return;
    m_state.errorLog.prepend(logEntry(now().time(), context, error, stack));
    // Newest entries come first, so trimming from the end removes the oldest until at most
    // maxLogEntries (20) remain.
    while (m_state.errorLog.size() > maxLogEntries)
        m_state.errorLog.removeLast();
    notify();
}

void DownloadFlow::endBusy()
{
    // Not gated on being shown: the flow outlives a profile switch, and a run that stayed busy
    // would refuse every later one.
    m_state.busy = false;
    // Clearing status hides the progress card; the summary and the error log stay for the panel to
    // show.
    m_state.status.reset();
    m_state.fraction.reset();
    m_state.total = 0;
    m_state.done = 0;
    m_state.startedAt.reset();
    notify();
}

void DownloadFlow::setSummary(int ok, int total, const QStringList& failed)
{
    // Like the log, the summary is only set while the view is shown.
    if (!shown())
        return;
    m_state.summaryOk = ok;
    m_state.summaryTotal = total;
    m_state.summaryFailed = failed;
    notify();
}

void DownloadFlow::paste()
{
    // Without a clipboard hook the text is empty and the link stays as it is.
    const QString text = m_hooks.clipboardText ? m_hooks.clipboardText().trimmed() : QString();
    if (!text.isEmpty())
        setLink(text);
}

void DownloadFlow::closeSummary()
{
    // Only the failed list is cleared; summaryOk and summaryTotal keep their last numbers.
    m_state.summaryFailed.clear();
    notify();
}

void DownloadFlow::copySummary()
{
    // Failed songs go one per line, and the confirmation toast follows whether or not a clipboard
    // hook exists.
    if (m_hooks.setClipboard)
        m_hooks.setClipboard(m_state.summaryFailed.join(QLatin1Char('\n')));
    toast(QStringLiteral("dl_sum_copied"));
}

void DownloadFlow::copyLog()
{
    // Entries are separated by a blank line because each entry can span several lines.
    if (m_hooks.setClipboard)
        m_hooks.setClipboard(m_state.errorLog.join(QStringLiteral("\n\n")));
    toast(QStringLiteral("dl_err_log_copied"));
}

void DownloadFlow::clearLog()
{
    m_state.errorLog.clear();
    notify();
}

void DownloadFlow::goPremium()
{
    // Only a toast is shown: one key for a signed-in user, the sign-in key otherwise.
    toast(signedIn() ? QStringLiteral("dl_premium_mobile_only") : QStringLiteral("dl_sign_in_required"));
}

void DownloadFlow::onAccountChanged()
{
    std::optional<QString> uid;
    if (m_accounts && m_accounts->active())
        uid = m_accounts->active()->user.id;
    // The quota is reloaded only when the active user differs from the one the held quota belongs
    // to; signing out makes uid none, which also differs from a held id.
    if (uid != m_state.quotaUserId)
        Guard::start(loadQuota());
    else
        notify(); // the same user, maybe with another role
}

QCoro::Task<> DownloadFlow::loadQuota()
{
    QPointer<DownloadFlow> self(this);
    std::optional<QString> uid;
    if (m_accounts && m_accounts->active())
        uid = m_accounts->active()->user.id;
    // The user is recorded before the await, so that a later account change that records another
    // user makes the check after the await drop this answer.
    m_state.quotaUserId = uid;
    if (!uid) {
        // Signed out, the quota is cleared only while shown, but notify runs either way.
        if (shown())
            m_state.quota.reset();
        notify();
        co_return;
    }
    m_state.quotaLoading = true;
    m_state.quotaError = false;
    notify();
    std::optional<DownloadQuota> answer;
    bool failed = false;
    try {
        // Any failure only sets failed; answer stays empty.
        auto task = m_accounts->downloadQuota();
        answer = co_await std::move(task);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure leaves the quota unknown");
        failed = true;
    }
    // An answer for a user who is no longer active is dropped; that user's own load runs.
    if (!self || !shown() || m_state.quotaUserId != uid)
        co_return;
    // Without an answer the previous quota stays, and quotaError tells a failure apart from a
    // success.
    if (answer)
        m_state.quota = answer;
    m_state.quotaError = failed;
    m_state.quotaLoading = false;
    notify();
}

QCoro::Task<bool> DownloadFlow::ensureDisclaimerAccepted()
{
    QPointer<DownloadFlow> self(this);
    // The stored flag skips the dialog; it is written only after an accepted dialog, so a cancel
    // asks again next time.
    if (m_settings.store().get(PrefKeys::downloaderDisclaimer))
        co_return true;
    // With no view or no dialog hook, acceptance cannot be given, so the run does not start.
    if (!shown() || !m_hooks.showDisclaimer)
        co_return false;
    auto dialog = m_hooks.showDisclaimer(true);
    const bool accepted = co_await std::move(dialog);
    if (!self || !accepted)
        co_return false;
    m_settings.store().set(PrefKeys::downloaderDisclaimer, true);
    co_return true;
}

QCoro::Task<> DownloadFlow::download()
{
    QPointer<DownloadFlow> self(this);
    const QString link = m_link.trimmed();
    // An empty link or a run already in progress ends the request silently; the busy flag keeps
    // two runs from overlapping.
    if (link.isEmpty() || m_state.busy)
        co_return;
    if (!signedIn()) {
        toast(QStringLiteral("dl_sign_in_required"));
        co_return;
    }
    auto gate = ensureDisclaimerAccepted();
    const bool accepted = co_await std::move(gate);
    // shown is checked again because the view may have gone while the dialog was open.
    if (!self || !accepted || !shown())
        co_return;
    if (m_hooks.dropFocus)
        m_hooks.dropFocus();
    // Busy is set only after the gates, so a declined disclaimer leaves the panel idle.
    beginRun();

    // useQuota fills the ticket only when the quota was consumed, and refund gives back that use.
    std::optional<QString> ticket;
    int added = 0;
    try {
        const DownloadLinkInfo info = SongDownloader::classifyLink(link);
        if (info.isCollection) {
            auto asking = askCollectionPlaylist(link, info.kind);
            const bool goOn = co_await std::move(asking);
            // A cancelled question already ended the run inside askCollectionPlaylist, and no
            // ticket exists yet.
            if (!self || !goOn)
                co_return;
        }
        auto quota = useQuota(link, ticket);
        const bool used = co_await std::move(quota);
        // A refusal was fully handled inside useQuota (log entry, endBusy, dialog or toast), and
        // no ticket was issued.
        if (!self || !used)
            co_return;
        auto run = runDownload(link);
        added = co_await std::move(run);
        if (!self)
            co_return;
        // Only a run that added songs makes the playlist.
        if (added > 0)
            maybeCreatePlaylist();
    } catch (...) {
        // Whatever escapes the steps above still ends the run, and nothing stays busy.
        if (!self)
            co_return;
        // errorText tells downloader, account and other failures apart in the entry named after
        // the link.
        logError(QStringLiteral("download ") + link, errorText(std::current_exception()));
        endBusy();
        toast(QStringLiteral("dl_failed"));
    }
    // Reached after a normal end or a caught failure. The early returns above that follow a taken
    // ticket happen only when the flow is gone. m_accounts is checked because the service may have
    // been destroyed.
    if (added == 0 && ticket && m_accounts) {
        auto refunding = refund(*ticket);
        co_await std::move(refunding);
    }
}

void DownloadFlow::beginRun()
{
    m_state.busy = true;
    m_state.status = t(QStringLiteral("dl_preparing"));
    m_state.fraction.reset();
    m_state.total = 0;
    m_state.done = 0;
    m_state.startedAt = now();
    // The old failed list is cleared so a previous summary does not show beside the new run.
    m_state.summaryFailed.clear();
    notify();
    // The per-run playlist fields are not part of the shown state, so they are reset after notify.
    m_downloaded.clear();
    m_createPlaylist = false;
    m_playlistName.reset();
}

QCoro::Task<bool> DownloadFlow::askCollectionPlaylist(QString link, QString kind)
{
    QPointer<DownloadFlow> self(this);
    m_state.status = t(QStringLiteral("dl_reading_list"));
    notify();
    std::optional<QString> name;
    {
        // The client is closed before the block ends, where it and the engine are destroyed.
        YouTubeClient client;
        SongDownloader engine(client, m_covers, engineLimits());
        auto lookup = engine.collectionName(link);
        name = co_await std::move(lookup);
        client.close();
    }
    if (!self)
        co_return false;
    // A gone view cannot be asked the question, so the run ends here.
    if (!shown()) {
        endBusy();
        co_return false;
    }
    std::optional<bool> answer;
    // Without an askPlaylist hook, answer stays empty, which counts as cancel.
    if (m_hooks.askPlaylist) {
        auto dialog = m_hooks.askPlaylist(name.value_or(QString()).trimmed(), kind);
        answer = co_await std::move(dialog);
    }
    if (!self)
        co_return false;
    if (!answer) {
        endBusy();
        co_return false;
    }
    // false means download only. The name is kept anyway, but maybeCreatePlaylist ignores it
    // unless this is true.
    m_createPlaylist = *answer;
    m_playlistName = name;
    m_state.status = t(QStringLiteral("dl_preparing"));
    notify();
    co_return true;
}

QCoro::Task<int> DownloadFlow::runDownload(QString link)
{
    // spotDL is used whenever its tools are found in the tools folder; otherwise the built-in
    // engine runs.
    if (SpotdlRunner::available(m_spotdl.toolsFolder())) {
        auto run = downloadWithSpotdl(link);
        co_return co_await std::move(run);
    }
    auto run = downloadBuiltIn(link);
    co_return co_await std::move(run);
}

QCoro::Task<> DownloadFlow::refund(QString ticket)
{
    QPointer<DownloadFlow> self(this);
    std::optional<DownloadQuota> refunded;
    try {
        auto refunding = m_accounts->refundDownload(ticket);
        refunded = co_await std::move(refunding);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a failed refund leaves the shown quota as it is");
    }
    // A failed refund keeps the shown quota; only a returned quota replaces it.
    if (self && refunded) {
        m_state.quota = refunded;
        notify();
    }
}

QCoro::Task<bool> DownloadFlow::useQuota(QString link, std::optional<QString>& ticket)
{
    QPointer<DownloadFlow> self(this);
    std::optional<AccountException> refusal;
    // This reaches download's catch through the awaited task, which logs the error and ends the
    // run.
    if (!m_accounts)
        throw AccountException(QStringLiteral("err_not_signed_in"));
    try {
        auto consume = m_accounts->consumeDownload(classifyDownloadUrl(link));
        const QuotaConsumption used = co_await std::move(consume);
        if (!self)
            co_return false;
        m_state.quota = used.quota;
        ticket = used.ticket;
        notify();
        co_return true;
    } catch (const AccountException& e) {
        // The refusal is copied out because co_await may not appear inside a catch handler.
        refusal = e;
    }
    if (!self)
        co_return false;
    logError(QStringLiteral("consume ") + link, accountErrorText(*refusal));
    // A refusal's body may carry the current quota; when it parses, the shown quota is updated
    // even though the run is refused.
    if (refusal->body) {
        const nlohmann::ordered_json quota = JsonText::member(*refusal->body, "quota");
        if (quota.is_object()) {
            try {
                m_state.quota = DownloadQuota::fromJson(JsonText::toQt(quota).toObject());
            } catch (...) {
                IgnoredError::note(std::current_exception(), "a malformed quota in a refusal keeps the shown one");
            }
        }
    }
    // Busy ends before the dialog or toast, so the panel is idle while the user reads it.
    endBusy();
    auto handled = refusedQuota(*refusal);
    co_await std::move(handled);
    co_return false;
}

QCoro::Task<> DownloadFlow::refusedQuota(AccountException error)
{
    QPointer<DownloadFlow> self(this);
    // The service's refusals come as its own texts; our transport failures as our keys.
    const bool limit = error.isPeerText() && error.key() == QLatin1String("limit_reached");
    const bool premium = error.isPeerText() && error.key() == QLatin1String("premium_required");
    // The dialog gets true for the collections-are-premium case and false for the daily limit.
    if (limit || premium) {
        if (!shown() || !m_hooks.showLimitDialog)
            co_return;
        auto dialog = m_hooks.showLimitDialog(premium);
        const bool goPremiumChosen = co_await std::move(dialog);
        if (self && goPremiumChosen)
            goPremium();
    } else if (!error.isPeerText()
        && (error.key() == QLatin1String("err_network") || error.key() == QLatin1String("err_timeout"))) {
        // Network and timeout failures from this side share one quota message.
        toast(QStringLiteral("dl_quota_error"));
    } else {
        // Any other refusal shows its key; per the text hook, an unknown key such as a text from
        // the service comes back unchanged.
        toast(error.key());
    }
}

void DownloadFlow::maybeCreatePlaylist()
{
    if (!m_createPlaylist)
        return;
    const QList<LocalSong> songs = m_downloaded;
    QString name = m_playlistName.value_or(QString()).trimmed();
    // The per-run fields are reset before the playlist is made, so a second call does nothing.
    m_createPlaylist = false;
    m_playlistName.reset();
    m_downloaded.clear();
    if (songs.isEmpty())
        return;
    // A collection without a known name gets the default playlist name.
    if (name.isEmpty())
        name = t(QStringLiteral("dl_pl_default_name"));
    // A failure part-way leaves the playlist with the songs added so far; the songs themselves
    // stay in the library.
    try {
        const Playlist playlist = m_settings.collections().createPlaylist(name);
        for (const LocalSong& song : songs)
            m_settings.collections().addToPlaylist(playlist.id, song.id);
        toast(QStringLiteral("dl_pl_created"), {{QStringLiteral("name"), playlist.name}});
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the downloaded songs stay in the library without the playlist");
        toast(QStringLiteral("dl_pl_create_failed"));
    }
}
