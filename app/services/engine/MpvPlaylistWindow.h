#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "services/engine/AudioSource.h"

// The player's playlist and the window of it that mpv holds: mpv's own playlist, its entries
// known by mpv's ids, in its order. The player keeps the window to the entry that plays and the
// one right after it; this class keeps the books, the player makes the calls.
class MpvPlaylistWindow {
public:
    struct Entry {
        QString location;
        bool file = false;
        qint64 engineId = 0; // mpv's id of the entry while it is in mpv's playlist, else 0
    };

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry& at(int index) const { return m_entries.at(index); }
    // What mpv holds: its ids, in its order.
    const QList<qint64>& engineIds() const { return m_window; }
    // The place of the id in mpv's playlist, or -1.
    int placeInEngine(qint64 id) const { return int(m_window.indexOf(id)); }
    std::optional<int> indexOfEngineId(qint64 id) const;

    // Edits of the playlist; the caller has checked the indices.
    void replace(const QList<AudioSource>& sources);
    void insert(int index, const QList<AudioSource>& sources);
    void move(int from, int to) { m_entries.move(from, to); }
    void removeAt(int index) { m_entries.removeAt(index); }
    void keepOnly(int index);
    void clear();

    // mpv appended `location`, wanted for entry `index`, as `id`; the entries may have been
    // replaced meanwhile, and what mpv holds is still known by its id.
    void appended(int index, const QString& location, qint64 id);
    // mpv no longer holds the id.
    void leftEngine(qint64 id);
    // The ids mpv holds that must go so that it holds the current entry and, right after it, the
    // next one (`nextId`, 0 when it is not in mpv).
    QList<qint64> strayIds(qint64 currentId, qint64 nextId) const;

private:
    QList<Entry> m_entries;
    QList<qint64> m_window;
    mutable qsizetype m_currentHint = 0;
};
