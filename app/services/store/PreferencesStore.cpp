/*
 * Keeps the preferences in one SQLite table of key, kind and value rows, read whole into memory at
 * open and written through row by row. open() tries a read-write connection first, falls back to
 * reading the file read-only or unlocked and then to an in-memory database, and moves the file
 * aside only when SQLite reports it corrupt. Values live in m_cache as PrefValue, except texts of
 * 64 KiB of UTF-8 or more, which m_longTexts holds as bytes; on the first open such texts are only
 * listed in m_reading, and every getter or writer of such a key calls takeTexts() first. A write
 * that changes a value upserts the row, updates the cache, then changed() raises the key's
 * revision and emits the signals; a refused write emits writeRefused and throws before the cache
 * is touched.
 */
#include "services/store/PreferencesStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <sqlite3.h>

#include "services/common/AppPaths.h"
#include "services/store/ParsedSongs.h"
#include "services/store/SecureStore.h"

namespace {

// These numbers are what the kind column holds in the file, so renumbering them would make
// existing rows read as other kinds.
enum class Kind : int { Text = 0, Bool = 1, Int = 2, Double = 3, TextList = 4 };

// A text list is stored as a compact JSON array of strings, e.g. ["a","b"].
QByteArray encodeList(const QStringList& list)
{
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

// Anything but an array whose every item is a string gives no list, e.g. ["a",1]; loadAll then
// skips that row, so the key reads as absent while its row stays in the file.
std::optional<QStringList> decodeList(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        list.append(v.toString());
    }
    return list;
}

// From this many bytes a text is kept as UTF-8.
constexpr qsizetype longText = 64 * 1024;

// sqlite3_open_v2 can leave the handle null when it could not even allocate a connection, hence
// the fixed message.
QString sqliteMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

// open() runs before the completion is decided: when no long text was deferred, textsRead() is
// resolved at once, otherwise it stays pending here.
PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_secrets(std::make_unique<SecureStore>(*this)),
      m_parsedSongs(std::make_unique<ParsedSongs>())
{
    open();
    if (m_reading.isEmpty())
        m_textsRead.resolve();
}

void PreferencesStore::keepFilesPrivate() const
{
    // SQLite makes the journal files with the database's own rights.
    for (const char* suffix : {"", "-wal", "-shm"})
        AppPaths::keepPrivate(m_filePath + QLatin1String(suffix));
}

// The order runs from least to most drastic: write the file, read it without writing, move a
// corrupt file aside and start empty, and keep this run in memory.
void PreferencesStore::open()
{
    OpenError error;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    keepFilesPrivate();
    // Only this first read-write attempt defers the long texts, so only this path starts the
    // worker.
    if (attempt(m_filePath, Access::ReadWrite, &error, true)) {
        keepFilesPrivate();
        startReadingTexts();
        return;
    }
    if (!error.corrupt) {
        // Not writable now: read what the file holds, with the locks if they can be had and
        // without them if not, and leave the file alone.
        OpenError readError;
        // Unlocked is tried only when ReadOnly failed without finding corruption. On success the
        // values stay in m_cache and the connection is closed, since it has no prepared statements
        // and writes could not go through it.
        if (!attempt(m_filePath, Access::ReadOnly, &readError) && !readError.corrupt)
            attempt(m_filePath, Access::Unlocked, &readError);
        closeDb();
        // Corruption found while reading replaces the write error, so the file is moved aside
        // below.
        if (readError.corrupt)
            error = readError;
    }
    if (error.corrupt) {
        moveAside(error.message);
        clearCache();
        // When moveAside could not rename the file, this opens the same broken file again and will
        // most likely fail, falling through to memory.
        if (attempt(m_filePath, Access::ReadWrite, &error)) {
            keepFilesPrivate();
            return;
        }
    }
    qWarning("preferences: cannot write %s (%s); changes of this run will not be kept", qPrintable(m_filePath),
        qPrintable(error.message));
    // The values a read-only attempt put in m_cache are kept, so getters still see the file's
    // settings; writes go to an empty in-memory database and are gone at exit.
    m_inMemory = true;
    m_unsavedReason = error.message;
    if (!openFile(QStringLiteral(":memory:"), Access::ReadWrite, &error))
        qFatal("preferences: no in-memory store either: %s", qPrintable(error.message));
}

// Any failure closes the connection and empties the cache, so the next attempt starts from
// nothing.
bool PreferencesStore::attempt(const QString& path, Access access, OpenError* error, bool deferLong)
{
    if (openFile(path, access, error) && loadAll(access, error, deferLong))
        return true;
    closeDb();
    clearCache();
    return false;
}

PreferencesStore::~PreferencesStore()
{
    // The worker's read is waited for before the connection is closed.
    m_textRead.waitForFinished();
    closeDb();
}

QString PreferencesStore::defaultFilePath()
{
    return AppPaths::appSupportFile(QStringLiteral("preferences.sqlite"));
}

namespace {

// Only these say the bytes were read and are not a database; everything else (I/O errors, a
// full disk, locks, permissions, memory) says nothing about the file.
bool isCorruption(int code)
{
    // Extended result codes carry the primary code in their low 8 bits, so an extended corruption
    // code such as SQLITE_CORRUPT_VTAB still counts as corruption.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

bool PreferencesStore::openFile(const QString& path, Access access, OpenError* error)
{
    const auto fail = [&](int code, const QString& message) {
        error->message = message;
        // Without the locks another writer may be halfway through: what is read proves nothing.
        error->corrupt = access != Access::Unlocked && isCorruption(code);
        return false;
    };
    // FULLMUTEX serializes each use of the connection across threads.
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
    QByteArray name = QFile::encodeName(path);
    if (access == Access::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // Read-write opens the plain file name; the read-only modes use a file: URI so that
        // immutable can be added as a query.
        flags &= ~SQLITE_OPEN_URI;
    } else {
        flags |= SQLITE_OPEN_READONLY;
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        if (access == Access::Unlocked)
            url.setQuery(QStringLiteral("immutable=1"));
        name = url.toEncoded();
    }
    // A failed open may still set m_db; its extended code is preferred, and attempt() releases the
    // handle through closeDb().
    if (const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr); rc != SQLITE_OK)
        return fail(m_db ? sqlite3_extended_errcode(m_db) : rc, sqliteMessage(m_db));
    sqlite3_extended_result_codes(m_db, 1);
    // A lock held by another connection is waited on for up to 2000 ms before the call fails as
    // busy.
    sqlite3_busy_timeout(m_db, 2000);
    // Read-only connections prepare no statements, so m_upsert and m_delete stay null for them.
    if (access != Access::ReadWrite)
        return true;
    // SQLite falls back to reading a file it may not write.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return fail(SQLITE_READONLY, QStringLiteral("the file is read-only"));
    const char* setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=NORMAL;"
                        "CREATE TABLE IF NOT EXISTS prefs ("
                        " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value BLOB);";
    char* message = nullptr;
    if (const int rc = sqlite3_exec(m_db, setup, nullptr, nullptr, &message); rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "setup failed");
        sqlite3_free(message);
        return fail(rc, text);
    }
    if (sqlite3_prepare_v2(
            m_db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &m_upsert, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v2(m_db, "DELETE FROM prefs WHERE key = ?1", -1, &m_delete, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(m_db), sqliteMessage(m_db));
    return true;
}

bool PreferencesStore::loadAll(Access access, OpenError* error, bool deferLong)
{
    const auto fail = [&](int code, const QString& message) {
        error->message = message;
        error->corrupt = access != Access::Unlocked && isCorruption(code);
        return false;
    };
    sqlite3_stmt* check = nullptr;
    // quick_check runs before any row is trusted, so a damaged file is flagged as corrupt rather
    // than loaded in part.
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(m_db), sqliteMessage(m_db));
    QString verdict;
    const int checked = sqlite3_step(check);
    if (checked == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
    const QString checkMessage = sqliteMessage(m_db);
    sqlite3_finalize(check);
    if (checked != SQLITE_ROW)
        return fail(checked, checkMessage);
    // The check read the pages and found them broken.
    if (verdict != QLatin1String("ok"))
        return fail(SQLITE_CORRUPT, verdict);

    // A long text's length comes from its row's header: its pages are left for the worker.
    const QByteArray query = deferLong
        ? QByteArrayLiteral("SELECT key, kind, CASE WHEN kind = 0 AND length(value) >= ?1 THEN NULL ELSE value END,"
                            " kind = 0 AND length(value) >= ?1 FROM prefs")
        : QByteArrayLiteral("SELECT key, kind, value, 0 FROM prefs");
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(m_db, query.constData(), -1, &select, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(m_db), sqliteMessage(m_db));
    // ?1 becomes 65536: a text value of 70000 bytes comes back as NULL with the flag column set to
    // 1 and only its key goes to m_reading, while one of 100 bytes is read here.
    if (deferLong)
        sqlite3_bind_int64(select, 1, longText);
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        const auto kind = static_cast<Kind>(sqlite3_column_int(select, 1));
        switch (kind) {
        case Kind::Text: {
            if (sqlite3_column_int(select, 3) != 0) {
                m_reading.insert(key);
                break;
            }
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 2));
            // keepText picks the hash by size, so without deferLong a long text goes straight to
            // m_longTexts.
            keepText(key, QByteArray(bytes, sqlite3_column_bytes(select, 2)));
            break;
        }
        // Any nonzero integer reads as true.
        case Kind::Bool: m_cache.insert(key, sqlite3_column_int64(select, 2) != 0); break;
        case Kind::Int: m_cache.insert(key, static_cast<qint64>(sqlite3_column_int64(select, 2))); break;
        case Kind::Double: m_cache.insert(key, sqlite3_column_double(select, 2)); break;
        case Kind::TextList: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 2));
            if (auto list = decodeList(QByteArray(bytes, sqlite3_column_bytes(select, 2))))
                m_cache.insert(key, *list);
            break;
        }
        default: break; // A kind from a newer version: leave it alone.
        }
    }
    const QString selectMessage = sqliteMessage(m_db);
    sqlite3_finalize(select);
    // The loop ends with SQLITE_DONE only when every row was read; any other code fails the load,
    // and it counts as corruption only through isCorruption.
    if (rc != SQLITE_DONE)
        return fail(rc, selectMessage);
    return true;
}

void PreferencesStore::closeDb()
{
    // sqlite3_finalize accepts null, so this holds after a read-only or failed open too.
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_upsert = m_delete = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void PreferencesStore::moveAside(const QString& reason)
{
    if (!QFileInfo::exists(m_filePath))
        return;
    // The target is the file's name plus ".broken-" and the local time; when that name exists,
    // "-2", "-3" and so on are appended until one is free.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_filePath + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_filePath + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    // A failed rename leaves the file in place and m_movedAside empty.
    if (!QFile::rename(m_filePath, target)) {
        qWarning("preferences: %s is unreadable (%s) and could not be moved aside", qPrintable(m_filePath),
            qPrintable(reason));
        return;
    }
    // The journal files belong to the broken database; keep them beside it.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = m_filePath + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, target + QLatin1String(suffix));
    }
    m_movedAside = target;
    qWarning("preferences: %s is unreadable (%s); moved aside to %s, starting with empty settings",
        qPrintable(m_filePath), qPrintable(reason), qPrintable(target));
}

void PreferencesStore::clearCache()
{
    m_cache.clear();
    m_longTexts.clear();
    m_reading.clear();
}

// Holds the rule that a key sits in m_cache or in m_longTexts, never both: 65536 bytes of UTF-8 go
// to m_longTexts as bytes, 65535 bytes become a QString in m_cache.
void PreferencesStore::keepText(const QString& key, const QByteArray& utf8)
{
    if (utf8.size() >= longText) {
        m_cache.remove(key);
        m_longTexts.insert(key, utf8);
    } else {
        m_longTexts.remove(key);
        m_cache.insert(key, QString::fromUtf8(utf8));
    }
}

void PreferencesStore::refuse(const QString& message)
{
    // The signal goes out before the exception, so listeners hear of the refusal even if the throw
    // unwinds past them.
    Q_EMIT writeRefused(message);
    throw PreferencesError(message.toStdString());
}

void PreferencesStore::changed(const QString& key)
{
    // One counter serves every key, so revisions only grow: a first change to any key gets 1, the
    // next change to any key gets 2.
    m_revisions.insert(key, ++m_lastRevision);
    Q_EMIT keyChanged(key);
    // Only keys someone asked a notifier for have one, and only those get the per-key signal.
    if (SettingNotifier* notifier = m_notifiers.value(key))
        Q_EMIT notifier->changed();
}

SettingNotifier& PreferencesStore::notifier(const QString& key)
{
    // The notifier is parented to the store and made on first request, so repeated calls give the
    // same object.
    SettingNotifier*& notifier = m_notifiers[key];
    if (!notifier)
        notifier = new SettingNotifier(this);
    return *notifier;
}

std::optional<PrefValue> PreferencesStore::value(const QString& key) const
{
    if (reading(key))
        takeTexts();
    if (const auto text = m_longTexts.constFind(key); text != m_longTexts.cend())
        return PrefValue(QString::fromUtf8(*text));
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return std::nullopt;
    return *it;
}

std::optional<QByteArray> PreferencesStore::getTextUtf8(const QString& key) const
{
    if (reading(key))
        takeTexts();
    if (const auto text = m_longTexts.constFind(key); text != m_longTexts.cend())
        return *text;
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return std::nullopt;
    // A key holding another kind gives no bytes.
    if (const QString* v = std::get_if<QString>(&*it))
        return v->toUtf8();
    return std::nullopt;
}

namespace {
template <typename T>
std::optional<T> typed(const QHash<QString, PrefValue>& cache, const QString& key)
{
    const auto it = cache.constFind(key);
    if (it == cache.cend())
        return std::nullopt;
    // A value of another kind gives none, e.g. an Int key read with getDouble.
    if (const T* v = std::get_if<T>(&*it))
        return *v;
    return std::nullopt;
}
} // namespace

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    if (reading(key))
        takeTexts();
    if (const auto text = m_longTexts.constFind(key); text != m_longTexts.cend())
        return QString::fromUtf8(*text);
    return typed<QString>(m_cache, key);
}
std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    // Long texts are always texts, so the non-text getters need not wait for the worker.
    return typed<bool>(m_cache, key);
}
std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    return typed<qint64>(m_cache, key);
}
std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    return typed<double>(m_cache, key);
}
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    return typed<QStringList>(m_cache, key);
}

template <typename Bind>
void PreferencesStore::writeRow(const QString& key, Bind bindValue)
{
    // Keys whose long text could not be read are refused, so the unread value in the file is not
    // replaced.
    if (m_unreadable.contains(key))
        refuse(QStringLiteral("preferences: \"%1\" could not be read and is not written over").arg(key));
    const QByteArray keyBytes = key.toUtf8();
    // Reset and cleared before use so a step left over from an earlier failed write cannot carry
    // stale bindings into this one.
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert);
    sqlite3_bind_text(m_upsert, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
    bindValue(m_upsert); // the bound bytes stay alive until the statement is reset below
    const int rc = sqlite3_step(m_upsert);
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert);
    if (rc != SQLITE_DONE)
        refuse(QStringLiteral("preferences: cannot store \"%1\": %2").arg(key, sqliteMessage(m_db)));
}

void PreferencesStore::set(const QString& key, const PrefValue& value)
{
    // A write is compared with the value it replaces: that value is read first.
    if (reading(key))
        takeTexts();
    const QString* text = std::get_if<QString>(&value);
    // A long text is compared by its UTF-8 bytes, so an unchanged text is neither written nor
    // announced.
    if (const auto it = m_longTexts.constFind(key); it != m_longTexts.cend() && text && text->toUtf8() == *it)
        return;
    // PrefValue equality needs the same alternative: an Int 1 and a Double 1.0 differ, so such a
    // write goes through.
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd() && *it == value)
        return;
    // Declared outside the lambda so the bytes bound with SQLITE_STATIC stay alive through the
    // step in writeRow.
    QByteArray blob;
    writeRow(key, [&](sqlite3_stmt* upsert) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>) {
                    sqlite3_bind_int(upsert, 2, int(Kind::Text));
                    blob = v.toUtf8();
                    sqlite3_bind_blob(upsert, 3, blob.constData(), int(blob.size()), SQLITE_STATIC);
                } else if constexpr (std::is_same_v<T, bool>) {
                    sqlite3_bind_int(upsert, 2, int(Kind::Bool));
                    sqlite3_bind_int64(upsert, 3, v ? 1 : 0);
                } else if constexpr (std::is_same_v<T, qint64>) {
                    sqlite3_bind_int(upsert, 2, int(Kind::Int));
                    sqlite3_bind_int64(upsert, 3, v);
                } else if constexpr (std::is_same_v<T, double>) {
                    sqlite3_bind_int(upsert, 2, int(Kind::Double));
                    sqlite3_bind_double(upsert, 3, v);
                } else {
                    sqlite3_bind_int(upsert, 2, int(Kind::TextList));
                    blob = encodeList(v);
                    sqlite3_bind_blob(upsert, 3, blob.constData(), int(blob.size()), SQLITE_STATIC);
                }
            },
            value);
    });
    // A long text keeps the UTF-8 already made for the row instead of converting it again.
    if (text && blob.size() >= longText) {
        keepText(key, blob);
    } else {
        m_longTexts.remove(key);
        m_cache.insert(key, value);
    }
    changed(key);
}

void PreferencesStore::setTextUtf8(const QString& key, const QByteArray& utf8)
{
    if (reading(key))
        takeTexts();
    // The same stored bytes are the same value.
    if (const auto text = m_longTexts.constFind(key); text != m_longTexts.cend() && *text == utf8)
        return;
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        const QString* v = std::get_if<QString>(&*it);
        // Only a text below the limit can be in m_cache, so only then are the bytes converted and
        // compared with the QString.
        if (v && utf8.size() < longText && *v == QString::fromUtf8(utf8))
            return;
    }
    writeRow(key, [&](sqlite3_stmt* upsert) {
        sqlite3_bind_int(upsert, 2, int(Kind::Text));
        sqlite3_bind_blob(upsert, 3, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    });
    // keepText files the bytes by size, so a text that grew past the limit moves from m_cache to
    // m_longTexts.
    keepText(key, utf8);
    changed(key);
}

void PreferencesStore::remove(const QString& key)
{
    if (reading(key))
        takeTexts();
    if (m_unreadable.contains(key))
        refuse(QStringLiteral("preferences: \"%1\" could not be read and is not removed").arg(key));
    // A row the cache skipped (a newer kind, a broken list) is deleted all the same.
    const QByteArray keyBytes = key.toUtf8();
    sqlite3_reset(m_delete);
    // SQLITE_TRANSIENT makes SQLite copy the key.
    sqlite3_bind_text(m_delete, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(m_delete);
    sqlite3_reset(m_delete);
    if (rc != SQLITE_DONE)
        refuse(QStringLiteral("preferences: cannot remove \"%1\": %2").arg(key, sqliteMessage(m_db)));
    // Announced only when a value was held: deleting a row the cache had skipped removes it from
    // the file but emits nothing and keeps the revision.
    const bool kept = m_cache.remove(key);
    if (m_longTexts.remove(key) || kept)
        changed(key);
}
