/*
 * Keeps the local library and the account's server copy in step. Local changes restart a debounce
 * timer and a periodic timer also fires; both start syncNow, which runs one sync at a time and
 * marks a rerun when called mid-run. A sync reads the stored base, stamps local edits onto it,
 * fetches the server document, merges and prunes the two, and pushes the result, retrying up to
 * three times on a stale revision. It then applies the result locally and stores it as the new
 * base along with its unapplied keys. init starts watching; dispose stops both timers.
 */
#include "services/sync/LibrarySyncService.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "services/accounts/AccountService.h"
#include "services/accounts/StaleLibraryError.h"
#include "services/common/Guard.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

LibrarySyncService::LibrarySyncService(AccountService& account, SettingsService settings, QObject* parent)
    : LibrarySyncService(account, settings, Limits(), parent)
{}

LibrarySyncService::LibrarySyncService(
    AccountService& account, SettingsService settings, Limits limits, QObject* parent)
    : QObject(parent), m_account(account), m_settings(settings), m_limits(limits)
{
    // Single-shot, so a burst of changes, each restarting it in onLocalChange, ends in one sync.
    m_debounceTimer.setSingleShot(true);
    connect(&m_debounceTimer, &QTimer::timeout, this, [this] { Guard::start(syncNow()); });
    connect(&m_periodicTimer, &QTimer::timeout, this, [this] { Guard::start(syncNow()); });
}

LibrarySyncService::~LibrarySyncService()
{
    dispose();
}

void LibrarySyncService::init()
{
    m_enabled = m_settings.store().get(PrefKeys::librarySyncEnabled);
    // Dropping any earlier connection keeps a repeated init from connecting the handler twice.
    disconnect(m_changesConnection);
    m_changesConnection =
        connect(&m_settings.libraryChanges(), &LibraryChanges::changed, this, [this] { onLocalChange(); });
    m_periodicTimer.start(m_limits.periodicMs);
    Q_EMIT changed();
}

void LibrarySyncService::dispose()
{
    disconnect(m_changesConnection);
    m_debounceTimer.stop();
    m_periodicTimer.stop();
}

void LibrarySyncService::attach(const QString& userId)
{
    m_attachedUserId = userId;
    m_lastSync.reset();
    Guard::start(syncNow());
}

void LibrarySyncService::setEnabled(bool value)
{
    try {
        m_settings.store().set(PrefKeys::librarySyncEnabled, value);
    } catch (const PreferencesError&) {
        // The value stays as stored; listeners re-read it, so a switch goes back.
        Q_EMIT changed();
        throw;
    }
    // m_enabled changes only after the store has accepted the value.
    m_enabled = value;
    Q_EMIT changed();
    if (value)
        Guard::start(syncNow());
}

void LibrarySyncService::onLocalChange()
{
    // Ignored while sync is off or no account is active; otherwise each change restarts the
    // debounce wait.
    if (!m_enabled || !m_account.active())
        return;
    m_debounceTimer.start(m_limits.debounceMs);
}

// A sign-out or an account switch mid-run makes this false, which ends the work.
bool LibrarySyncService::stillFor(const QString& userId) const
{
    const auto user = m_account.user();
    return user && user->id == userId;
}

QCoro::Task<bool> LibrarySyncService::syncNow()
{
    if (!m_enabled || !m_attachedUserId || !stillFor(*m_attachedUserId))
        co_return false;
    // A call during a run only marks a rerun, which starts when the running sync finishes.
    if (m_busy) {
        m_rerunPending = true;
        co_return false;
    }
    // The QPointer tells whether the service was destroyed while suspended; after that no member
    // is touched.
    QPointer<LibrarySyncService> self(this);
    m_busy = true;
    Q_EMIT changed();
    bool ok = false;
    // Account errors keep their own message key. Any other exception is logged and recorded as
    // err_server.
    try {
        auto running = sync(*m_attachedUserId);
        co_await std::move(running);
        ok = true;
    } catch (const AccountException& error) {
        if (self)
            m_lastError = error.key();
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("library sync: ") + QString::fromUtf8(error.what());
        if (self)
            m_lastError = QStringLiteral("err_server");
    }
    if (!self)
        co_return ok;
    if (ok) {
        m_lastSync = QDateTime::currentDateTime();
        m_lastError.reset();
    }
    m_busy = false;
    Q_EMIT changed();
    if (m_rerunPending) {
        m_rerunPending = false;
        Guard::start(syncNow());
    }
    co_return ok;
}

QCoro::Task<> LibrarySyncService::sync(QString userId)
{
    QPointer<LibrarySyncService> self(this);
    // The profile is captured here, and the result is applied only if that profile is still active
    // at the end.
    const QString profileId = m_settings.pid();
    const SettingKey<QString> key = baseKey(userId, profileId);
    const nlohmann::ordered_json base = decode(m_settings.store().find(key));
    const QSet<QString> unapplied = readUnapplied(userId, profileId, base);
    // Edits made after this reading must not be overwritten by the apply below.
    const int changesAtRead = m_settings.libraryChanges().value();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const nlohmann::ordered_json local = withLocalChanges(base, readLocal(), now, unapplied);

    if (!stillFor(userId))
        co_return;
    auto fetching = m_account.fetchLibrary();
    const LibraryRead fetched = co_await std::move(fetching);
    if (!self || !stillFor(userId))
        co_return;
    nlohmann::ordered_json server = doc(fetched.library);
    qint64 rev = fetched.rev;
    // Local goes first and the server second, so the server's entry wins when stamps are equal.
    nlohmann::ordered_json merged = prune(merge(local, server), now);
    for (int retries = 0;;) {
        // Compared as values: another device's member order alone is no change.
        if (JsonText::sameValue(merged, server))
            break;
        if (!stillFor(userId))
            co_return;
        try {
            auto pushing = m_account.pushLibrary(merged, rev);
            co_await std::move(pushing);
            break;
        } catch (const StaleLibraryError& stale) {
            // A fourth stale reply is passed on to syncNow, which records it as the error.
            if (retries >= 3)
                throw;
            rev = stale.current.rev;
            server = doc(stale.current.library);
            merged = prune(merge(local, server), now);
            ++retries;
        }
        if (!self)
            co_return;
    }
    if (!self || !stillFor(userId) || m_settings.pid() != profileId)
        co_return;
    // No library change since the read, so the merged document is applied as is.
    if (m_settings.libraryChanges().value() == changesAtRead) {
        applyAndStore(merged, readLocal(), merged, userId, profileId);
        co_return;
    }
    // A like or an edit came in meanwhile. The merged document is what the server holds now and
    // becomes the base; the library takes it with the edits made during the run laid over it,
    // so the next run finds exactly those edits and pushes them: the user's last word wins.
    const LocalLibrary edited = readLocal();
    const nlohmann::ordered_json editedDocument =
        withLocalChanges(local, edited, std::max(now + 1, QDateTime::currentMSecsSinceEpoch()), unapplied);
    applyAndStore(withEdits(merged, local, editedDocument), edited, merged, userId, profileId);
    m_rerunPending = true;
}

QSet<QString> LibrarySyncService::readUnapplied(
    const QString& userId, const QString& profileId, const nlohmann::ordered_json& base) const
{
    // A stored list wins. With none, every key the base names counts as unapplied, so nothing in
    // the base is taken as removed here.
    if (const std::optional<QStringList> stored = m_settings.store().find(unappliedKey(userId, profileId)))
        return QSet<QString>(stored->cbegin(), stored->cend());
    // An empty library lacks every song the base names.
    const QStringList keys = unappliedKeys(base, LocalLibrary());
    return QSet<QString>(keys.cbegin(), keys.cend());
}

void LibrarySyncService::applyAndStore(const nlohmann::ordered_json& applied, const LocalLibrary& local,
    const nlohmann::ordered_json& base, const QString& userId, const QString& profileId) const
{
    apply(applied, local);
    // Written first: when the base's write fails, the old base is read with these keys, whose
    // songs the apply has just shown; a new base is never read with an older, shorter list.
    m_settings.store().set(unappliedKey(userId, profileId), unappliedKeys(base, local));
    m_settings.store().set(baseKey(userId, profileId), JsonText::toJsonText(base));
}

// Local songs are added first, then streamed songs sorted by id so the order is the same each run.
// Liked keys follow favourite order, each key once, and ids with no key are skipped.
LocalLibrary LibrarySyncService::readLocal() const
{
    LocalLibrary local;
    for (const LocalSong& song : m_settings.records().getLocalSongsUnique())
        local.addLocalSong(song.id, song.title, song.artist, song.album);
    for (const LocalSong& song : m_settings.records().getLocalSongs())
        local.addLocalSong(song.id, song.title, song.artist, song.album);
    const QHash<QString, Song> streamed = m_settings.collections().getStreamedSongs();
    QStringList ids = streamed.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        const Song& song = streamed[id];
        local.addSong(id, song.title, song.artist, song.album);
    }
    QSet<QString> liked;
    for (const QString& id : m_settings.collections().getFavoriteIds()) {
        const auto it = local.keyById.constFind(id);
        if (it == local.keyById.constEnd() || liked.contains(*it))
            continue;
        liked.insert(*it);
        local.likedKeys.append(*it);
    }
    local.playlists = m_settings.collections().getPlaylists();
    return local;
}
