// The long texts of the preferences file, read on a worker after the open.
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <sqlite3.h>

#include "services/store/PreferencesStore.h"

namespace {

// The text rows of these keys, read through the statement; a key whose row is gone, or that
// could not be read, is left out.
QHash<QString, QByteArray> readTexts(sqlite3* db, const QSet<QString>& keys)
{
    QHash<QString, QByteArray> texts;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1 AND kind = 0", -1, &select, nullptr)
        != SQLITE_OK)
        return texts;
    for (const QString& key : keys) {
        const QByteArray name = key.toUtf8();
        sqlite3_bind_text(select, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 0));
            texts.insert(key, QByteArray(bytes, sqlite3_column_bytes(select, 0)));
        }
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return texts;
}

// The same on a connection of the worker's own: WAL lets it read while the store writes.
QHash<QString, QByteArray> readTextsApart(const QString& path, const QSet<QString>& keys)
{
    sqlite3* db = nullptr;
    QHash<QString, QByteArray> texts;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        texts = readTexts(db, keys);
    }
    sqlite3_close_v2(db);
    return texts;
}

} // namespace

void PreferencesStore::startReadingTexts()
{
    if (m_reading.isEmpty())
        return;
    auto* watcher = new QFutureWatcher<QHash<QString, QByteArray>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        takeTexts();
        m_textsRead.resolve();
    });
    m_textRead = QtConcurrent::run(&readTextsApart, m_filePath, m_reading);
    watcher->setFuture(m_textRead);
}

void PreferencesStore::takeTexts() const
{
    if (m_reading.isEmpty())
        return;
    m_textRead.waitForFinished();
    const QHash<QString, QByteArray> read = m_textRead.isValid() ? m_textRead.result() : QHash<QString, QByteArray>();
    // What the worker could not read is read here.
    QSet<QString> missing;
    for (const QString& key : std::as_const(m_reading)) {
        if (const auto text = read.constFind(key); text != read.cend())
            m_longTexts.insert(key, *text);
        else
            missing.insert(key);
    }
    m_reading.clear();
    if (missing.isEmpty())
        return;
    const QHash<QString, QByteArray> here = readTexts(m_db, missing);
    for (const QString& key : std::as_const(missing)) {
        if (const auto text = here.constFind(key); text != here.cend()) {
            m_longTexts.insert(key, *text);
        } else {
            qWarning("preferences: cannot read \"%s\"; it is kept as the file has it", qPrintable(key));
            m_unreadable.insert(key);
        }
    }
}
