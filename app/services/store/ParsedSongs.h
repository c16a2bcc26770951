#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "models/library/LocalSong.h"
#include "services/common/Completion.h"
#include "services/store/PreferencesStore.h"

// The records of the last stored song list read or written, kept with the key and the revision
// of the stored text they were made from: the list is read at every scan and library load, and
// parsing thousands of records costs more than a walk of their folder. The preferences store
// owns it; scans read it from their thread.
class ParsedSongs {
public:
    std::optional<QList<LocalSong>> find(const QString& key, quint64 revision)
    {
        const std::lock_guard guard(m_lock);
        if (!m_known || key != m_key || revision != m_revision)
            return std::nullopt;
        return m_songs;
    }

    void remember(const QString& key, quint64 revision, const QList<LocalSong>& songs)
    {
        const std::lock_guard guard(m_lock);
        m_key = key;
        m_revision = revision;
        m_songs = songs;
        m_known = true;
    }

    // The revisions of the stored values a derived list was made from, by key.
    using Inputs = QList<std::pair<QString, quint64>>;

    // The one-record-per-copy list made from exactly these values, if it is still known. Copies
    // are told by file size, read when the list is made: the program never rewrites a song's
    // file in place, and a file changed by another program counts from the next change of the
    // library or the next start.
    std::optional<QList<LocalSong>> findUnique(const Inputs& inputs)
    {
        const std::lock_guard guard(m_lock);
        if (!m_uniqueKnown || m_uniqueInputs != inputs)
            return std::nullopt;
        return m_unique;
    }

    void rememberUnique(Inputs inputs, const QList<LocalSong>& songs)
    {
        const std::lock_guard guard(m_lock);
        m_uniqueInputs = std::move(inputs);
        m_unique = songs;
        m_uniqueKnown = true;
    }

    // The read of a list on a worker while it runs, and the inputs it reads; UI thread only.
    struct Preparing {
        Inputs inputs;
        Completion done;
    };
    std::optional<Preparing>& preparing() { return m_preparing; }
    // What waited for the lists, run one an event-loop turn once they are ready; UI thread only.
    QList<std::function<void()>>& turns() { return m_turns; }

private:
    std::optional<Preparing> m_preparing;
    QList<std::function<void()>> m_turns;
    std::mutex m_lock;
    QString m_key;
    quint64 m_revision = 0;
    QList<LocalSong> m_songs;
    bool m_known = false;
    Inputs m_uniqueInputs;
    QList<LocalSong> m_unique;
    bool m_uniqueKnown = false;
};
