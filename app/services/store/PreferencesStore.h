#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "services/common/Completion.h"
#include "services/store/SettingKey.h"
#include "services/store/SettingNotifier.h"

struct sqlite3;
struct sqlite3_stmt;

// A write the store could not complete.
class ParsedSongs;
class SecureStore;

class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The five kinds of value the store keeps apart. A 64-bit integer is never a double.
using PrefValue = std::variant<QString, bool, qint64, double, QStringList>;

// The key-value preferences store: one SQLite file in WAL mode, read once into memory and
// written through key by key. Only a file SQLite read and found corrupt or not a database is
// moved aside under a dated name, and the store starts empty. A file that cannot be used now
// (a full disk, an I/O error, a lock held by another program) stays as it is: the store reads
// what it can and keeps this run's changes in memory only. A write or a removal that changes a
// key announces it; one that leaves the value as it was does nothing. Texts of many bytes (a
// large library's song records) are read on a worker after the open, so that opening does not
// grow with them: until they are in, such a key is "still read", and anything that asks for its
// value (or writes it) waits for the read first, so no value is lost or taken for absent.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    explicit PreferencesStore(QString filePath, QObject* parent = nullptr);
    ~PreferencesStore() override;

    static QString defaultFilePath();

    bool contains(const QString& key) const
    {
        return m_cache.contains(key) || m_longTexts.contains(key) || m_reading.contains(key);
    }
    std::optional<PrefValue> value(const QString& key) const;
    QStringList keys() const { return m_cache.keys() + m_longTexts.keys() + m_reading.values(); }
    // Whether the key's long text is still being read from the file (see the class comment).
    bool reading(const QString& key) const { return m_reading.contains(key); }
    // Resolves on the UI thread once every long text of the file is in memory; resolved from the
    // start when there was none. Never resolves when the store goes first.
    Completion textsRead() const { return m_textsRead; }
    // A text key's value as the UTF-8 it is stored as; a long text is kept so, never converted.
    std::optional<QByteArray> getTextUtf8(const QString& key) const;
    // Tells the values of a key apart since the store was opened: it changes with every write
    // or removal that changes the value, and is 0 for a value as read at open (or absent since).
    quint64 revision(const QString& key) const { return m_revisions.value(key, 0); }

    // A setting's value (in its range); its default while it is unset or holds another kind.
    template <typename T>
    T get(const SettingKey<T>& key) const
    {
        return find(key).value_or(key.defaultValue);
    }
    // A setting's stored value (in its range), or none while it is unset or holds another kind.
    template <typename T>
    std::optional<T> find(const SettingKey<T>& key) const;
    template <typename T>
    void set(const SettingKey<T>& key, const std::type_identity_t<T>& value)
    {
        set(key.name, PrefValue(key.constrain(value)));
    }
    template <typename T>
    void remove(const SettingKey<T>& key)
    {
        remove(key.name);
    }
    // Whether the setting is stored, as any kind.
    template <typename T>
    bool contains(const SettingKey<T>& key) const
    {
        return contains(key.name);
    }
    // A text setting as the UTF-8 it is stored as, and written so (see getTextUtf8).
    std::optional<QByteArray> getTextUtf8(const SettingKey<QString>& key) const { return getTextUtf8(key.name); }
    void setTextUtf8(const SettingKey<QString>& key, const QByteArray& utf8) { setTextUtf8(key.name, utf8); }
    // Calls `slot` with the setting's new value each time a write or a removal changes the value
    // it reads as, while `context` lives; a write of the value it already has calls nothing.
    template <typename T>
    QMetaObject::Connection watch(const SettingKey<T>& key, const QObject* context, std::function<void(const T&)> slot);
    // The notifier of one key, made when first asked; it lives as long as the store.
    SettingNotifier& notifier(const QString& key);

    // Each getter gives no value when the key is absent or holds another kind.
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Writes throw PreferencesError when the database refuses; the cache then keeps the old value.
    void set(const QString& key, const PrefValue& value);
    void setString(const QString& key, const QString& v) { set(key, PrefValue(v)); }
    void setBool(const QString& key, bool v) { set(key, PrefValue(v)); }
    void setInt(const QString& key, qint64 v) { set(key, PrefValue(v)); }
    void setDouble(const QString& key, double v) { set(key, PrefValue(v)); }
    void setStringList(const QString& key, const QStringList& v) { set(key, PrefValue(v)); }
    // A text handed over as UTF-8 and stored as these bytes: a long text is converted once.
    void setTextUtf8(const QString& key, const QByteArray& utf8);
    void remove(const QString& key);

    QString filePath() const { return m_filePath; }
    // Where a broken database was moved at open, or empty.
    QString movedAsidePath() const { return m_movedAside; }
    // True when the file could not be written at open: this run's changes live in memory only.
    bool inMemoryOnly() const { return m_inMemory; }
    // Why changes are not kept (SQLite's words), or empty while they are.
    QString unsavedReason() const { return m_unsavedReason; }

    // The protected half of the preferences: the secrets of this run, with the values older
    // data kept here moving over.
    SecureStore& secrets() const { return *m_secrets; }
    // The library's song records parsed from the text this store holds.
    ParsedSongs& parsedSongs() const { return *m_parsedSongs; }

Q_SIGNALS:
    // After the key's value was written or removed.
    void keyChanged(const QString& key);
    // A write or a removal was refused (a full disk, an I/O error, a lock), just before its
    // PreferencesError is thrown; the value stays as it was.
    void writeRefused(const QString& reason);

private:
    // What stopped an attempt to open and read the file.
    struct OpenError {
        QString message;
        bool corrupt = false; // read and found broken, not merely unavailable
    };
    enum class Access { ReadWrite, ReadOnly, Unlocked };

    void open();
    // The file and its journal files are readable by their owner alone (Linux).
    void keepFilesPrivate() const;
    bool attempt(const QString& path, Access access, OpenError* error, bool deferLong = false);
    bool openFile(const QString& path, Access access, OpenError* error);
    // Reads every row; with `deferLong` the long texts only by key, for the worker to read.
    bool loadAll(Access access, OpenError* error, bool deferLong);
    void startReadingTexts();
    // Takes what the worker read (waiting for it when it is not done yet); a key written or
    // removed meanwhile keeps its new value. Const: a getter may have to wait for the read.
    void takeTexts() const;
    void closeDb();
    template <typename Bind>
    void writeRow(const QString& key, Bind bindValue);
    void moveAside(const QString& reason);
    void clearCache();
    void keepText(const QString& key, const QByteArray& utf8);
    void changed(const QString& key);
    // Tells the refusal and throws it.
    [[noreturn]] void refuse(const QString& message);

    QString m_filePath;
    QString m_movedAside;
    QString m_unsavedReason;
    bool m_inMemory = false;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    QHash<QString, PrefValue> m_cache;
    // Texts of many bytes (a large library's song records) kept as UTF-8, half the size of the
    // UTF-16 of a QString; a key is in this or in m_cache, never in both.
    // Filled in by takeTexts(), which the getters may call.
    mutable QHash<QString, QByteArray> m_longTexts;
    // The long texts not read yet, and the worker's read of them.
    mutable QSet<QString> m_reading;
    mutable QFuture<QHash<QString, QByteArray>> m_textRead;
    // Long texts the file has but neither read could take: never written over in this run.
    mutable QSet<QString> m_unreadable;
    Completion m_textsRead;
    QHash<QString, quint64> m_revisions;
    quint64 m_lastRevision = 0;
    std::unique_ptr<SecureStore> m_secrets;
    std::unique_ptr<ParsedSongs> m_parsedSongs;
    QHash<QString, SettingNotifier*> m_notifiers;
};

template <typename T>
std::optional<T> PreferencesStore::find(const SettingKey<T>& key) const
{
    if constexpr (std::is_same_v<T, bool>) {
        return getBool(key.name);
    } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>) {
        std::optional<T> stored;
        if constexpr (std::is_same_v<T, qint64>)
            stored = getInt(key.name);
        else
            stored = getDouble(key.name);
        if (!stored)
            return std::nullopt;
        return key.constrain(*stored);
    } else if constexpr (std::is_same_v<T, QString>)
        return getString(key.name);
    else
        return getStringList(key.name);
}

template <typename T>
QMetaObject::Connection PreferencesStore::watch(
    const SettingKey<T>& key, const QObject* context, std::function<void(const T&)> slot)
{
    return QObject::connect(&notifier(key.name), &SettingNotifier::changed, context,
        [this, key, slot = std::move(slot), last = get(key)]() mutable {
            T now = get(key);
            if (now == last)
                return;
            last = now;
            slot(now);
        });
}
