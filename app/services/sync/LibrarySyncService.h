#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <optional>
#include <stdexcept>

#include "models/json/JsonText.h"
#include "services/store/SettingsService.h"
#include "services/sync/LocalLibrary.h"

class AccountService;

// A sync document or base with a value of the wrong kind where one kind must stand.
class LibrarySyncFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps the liked songs and playlists of the signed-in user in step with the hosted service:
// a three-way merge of timestamped entries between the last agreed document (the base, per user
// and profile), the local library and the service's document. One run at a time; requests during
// a run collapse into one more run after it. `changed` is emitted whenever the published state
// (enabled, busy, lastSync, lastError) changes.
class LibrarySyncService : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int debounceMs = 4000;
        int periodicMs = 300000;
    };

    static constexpr qint64 tombstoneLifeMs = 7776000000; // 90 days

    LibrarySyncService(AccountService& account, SettingsService settings, QObject* parent = nullptr);
    LibrarySyncService(AccountService& account, SettingsService settings, Limits limits, QObject* parent = nullptr);
    // Takes effect from the next timer start.
    void setLimits(Limits limits) { m_limits = limits; }
    ~LibrarySyncService() override;

    bool enabled() const { return m_enabled; }
    bool busy() const { return m_busy; }
    std::optional<QDateTime> lastSync() const { return m_lastSync; }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<QString> attachedUserId() const { return m_attachedUserId; }

    // Reads the switch, listens to library changes, starts the periodic run and notifies.
    void init();
    // Binds to the user, forgets the time of the last sync and starts a run without waiting.
    void attach(const QString& userId);
    // Runs one synchronisation now when allowed; true only when a run took place and succeeded.
    QCoro::Task<bool> syncNow();
    // Stores the switch first: a refused write keeps the old value, is told to listeners and
    // throws PreferencesError.
    void setEnabled(bool value);
    // Stops listening and both timers (also done when the service goes).
    void dispose();

    // The song key: title and artist lower-cased with everything but letters and digits removed,
    // joined by "|". songKey gives "|" for a song without a key; songKeyOf gives none.
    static QString songKey(const QString& title, const QString& artist);
    static std::optional<QString> songKeyOf(const QString& title, const QString& artist);
    // The key of a local song. One whose artist is a default was named by its file, which the
    // downloader splits at the first " - " after the start ("Artist - Title") and a scan takes
    // whole: such a song is keyed by that split, else as the device's artist, so a file keys
    // alike on every device however it came there.
    static std::optional<QString> localSongKeyOf(const QString& title, const QString& artist);

    // The pure steps of a run. Each returns a new document.
    // `unapplied` are keys of the base whose songs this device did not have when it last applied
    // the base: their likes and playlist places were never shown here, so their absence from the
    // local library is no removal.
    static nlohmann::ordered_json withLocalChanges(
        const nlohmann::ordered_json& base, const LocalLibrary& local, qint64 now, const QSet<QString>& unapplied = {});
    // b wins ties.
    static nlohmann::ordered_json merge(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
    static nlohmann::ordered_json prune(const nlohmann::ordered_json& document, qint64 now);
    // The document with every entry that differs between `before` and `after` (the same
    // library stamped at two times) taken from `after`.
    static nlohmann::ordered_json withEdits(const nlohmann::ordered_json& document,
        const nlohmann::ordered_json& before, const nlohmann::ordered_json& after);
    // Stored text to document: no text or anything but a JSON object gives the empty document.
    static nlohmann::ordered_json decode(const std::optional<QString>& text);
    // Any value to a document: "v" 1 and copies of "favorites" and "playlists" (empty when absent).
    // Throws LibrarySyncFormatError when either is there but no object.
    static nlohmann::ordered_json doc(const std::optional<nlohmann::ordered_json>& value);
    // The stamp of an entry: "t" truncated, 0 when missing, not a number or not an object.
    static qint64 t(const nlohmann::ordered_json& entry);
    // The song entries of a playlist entry: object items with a text "k"; throws on "songs"
    // that are no list.
    static QList<nlohmann::ordered_json> songEntriesOf(const nlohmann::ordered_json& entry);
    // A member that may be absent or null; another kind than text throws.
    static std::optional<QString> optionalTextOf(const nlohmann::ordered_json& entry, const QString& member);
    // The preference of the base.
    static SettingKey<QString> baseKey(const QString& userId, const QString& profileId);
    static SettingKey<QStringList> unappliedKey(const QString& userId, const QString& profileId);
    // The keys that applying the document to the library leaves unapplied: liked songs and songs
    // of live playlists that this device does not have, in document order, each once.
    static QStringList unappliedKeys(const nlohmann::ordered_json& document, const LocalLibrary& local);

    LocalLibrary readLocal() const;
    // Writes the document into the active profile's liked songs and playlists, silently.
    void apply(const nlohmann::ordered_json& document, const LocalLibrary& local) const;

Q_SIGNALS:
    void changed();

private:
    void onLocalChange();
    // One run for the user; false when it ended early because the user or profile moved on.
    QCoro::Task<> sync(QString userId);
    bool stillFor(const QString& userId) const;
    // The unapplied keys stored with the base. A base stored without them (by an earlier
    // version) counts as never applied: nothing it names is taken for a removal.
    QSet<QString> readUnapplied(
        const QString& userId, const QString& profileId, const nlohmann::ordered_json& base) const;
    // Applies the document and stores it as the new base, with what it left unapplied.
    void applyAndStore(const nlohmann::ordered_json& applied, const LocalLibrary& local,
        const nlohmann::ordered_json& base, const QString& userId, const QString& profileId) const;

    AccountService& m_account;
    SettingsService m_settings;
    Limits m_limits;
    bool m_enabled = true;
    bool m_busy = false;
    bool m_rerunPending = false;
    std::optional<QDateTime> m_lastSync;
    std::optional<QString> m_lastError;
    std::optional<QString> m_attachedUserId;
    QTimer m_debounceTimer;
    QTimer m_periodicTimer;
    QMetaObject::Connection m_changesConnection;
};
