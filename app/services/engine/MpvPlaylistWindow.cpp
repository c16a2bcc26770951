/*
 * Keeps the player's list of entries beside the ids mpv gave the ones it holds, so that each mpv
 * report can be matched to an entry and extra entries in mpv can be found. Edits change only the
 * entries. `appended` and `leftEngine` keep each entry's engineId and the ordered window of ids in
 * step with mpv. `strayIds` compares that window with what should remain.
 */
#include "services/engine/MpvPlaylistWindow.h"

namespace {
MpvPlaylistWindow::Entry entryOf(const AudioSource& source)
{
    // Every entry starts with engineId 0 and gets an id only when `appended` reports one for it.
    return {source.location(), source.kind() == AudioSource::Kind::file, 0};
}
} // namespace

std::optional<int> MpvPlaylistWindow::indexOfEngineId(qint64 id) const
{
    // An id of 0 means "not in mpv", so it must never match an entry that has no id yet.
    if (id == 0)
        return std::nullopt;
    // The hint is tried first, so repeated lookups of the same entry skip the scan; the bound
    // check covers a hint left past the end by removals.
    if (m_currentHint < m_entries.size() && m_entries.at(m_currentHint).engineId == id)
        return int(m_currentHint);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).engineId == id) {
            m_currentHint = i;
            return int(i);
        }
    }
    return std::nullopt;
}

void MpvPlaylistWindow::replace(const QList<AudioSource>& sources)
{
    clear();
    m_entries.reserve(sources.size());
    for (const auto& source : sources)
        m_entries.append(entryOf(source));
}

void MpvPlaylistWindow::insert(int index, const QList<AudioSource>& sources)
{
    QList<Entry> added;
    added.reserve(sources.size());
    for (const auto& source : sources)
        added.append(entryOf(source));
    m_entries.insert(index, added.size(), Entry());
    std::copy(added.begin(), added.end(), m_entries.begin() + index);
}

void MpvPlaylistWindow::keepOnly(int index)
{
    m_entries = {m_entries.at(index)};
    m_currentHint = 0;
}

void MpvPlaylistWindow::clear()
{
    m_entries.clear();
    m_window.clear();
}

void MpvPlaylistWindow::appended(int index, const QString& location, qint64 id)
{
    m_window.append(id);
    // The id is set only when the entry at `index` is still the one asked for and has no id yet.
    // After a replace or move, that index may name another entry, which then stays without an id
    // while the window still lists the id.
    if (index < m_entries.size() && m_entries.at(index).location == location && m_entries.at(index).engineId == 0)
        m_entries[index].engineId = id;
}

void MpvPlaylistWindow::leftEngine(qint64 id)
{
    m_window.removeOne(id);
    if (const std::optional<int> at = indexOfEngineId(id))
        m_entries[*at].engineId = 0;
}

QList<qint64> MpvPlaylistWindow::strayIds(qint64 currentId, qint64 nextId) const
{
    // What mpv would go on to must be the next entry: anything else leaves its playlist.
    QList<qint64> stray;
    for (qsizetype i = 0; i < m_window.size(); ++i) {
        const qint64 id = m_window.at(i);
        // Kept are the current id, and the next id only when it sits right after the current one.
        // With window [5, 9, 7], current 5 and next 7, the stray ids are [9, 7]; with window [5,
        // 7] there are none.
        const bool keep = id == currentId || (id != 0 && id == nextId && i > 0 && m_window.at(i - 1) == currentId);
        if (!keep)
            stray.append(id);
    }
    return stray;
}
