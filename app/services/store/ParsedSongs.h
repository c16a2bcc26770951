#pragma once

#include <QList>
#include <QString>
#include <mutex>
#include <optional>
#include <utility>

#include "models/library/LocalSong.h"
#include "services/store/PreferencesStore.h"

// The records of the last stored song list read or written, kept with that stored text: the list
// is read at every scan and library load, and parsing thousands of records costs more than a walk
// of their folder. Holding the text keeps its buffer alive, so the same buffer means the same
// text. The preferences store that holds the text owns it; scans read it from their thread.
class ParsedSongs {
public:
    std::optional<QList<LocalSong>> find(const QString& text)
    {
        const std::lock_guard guard(m_lock);
        if (text.isEmpty() || text.constData() != m_text.constData() || text.size() != m_text.size())
            return std::nullopt;
        return m_songs;
    }

    void remember(const QString& text, const QList<LocalSong>& songs)
    {
        const std::lock_guard guard(m_lock);
        m_text = text;
        m_songs = songs;
    }

    // The stored values a derived list was made from, by key. Held, so the same buffers mean
    // the same values.
    using Inputs = QList<std::pair<QString, std::optional<PrefValue>>>;

    // The one-record-per-copy list made from exactly these values, if it is still known. Copies
    // are told by file size, read when the list is made: the program never rewrites a song's
    // file in place, and a file changed by another program counts from the next change of the
    // library or the next start.
    std::optional<QList<LocalSong>> findUnique(const Inputs& inputs)
    {
        const std::lock_guard guard(m_lock);
        if (!m_uniqueKnown || !sameValues(m_uniqueInputs, inputs))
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

private:
    static bool sameValue(const std::optional<PrefValue>& a, const std::optional<PrefValue>& b)
    {
        if (!a || !b)
            return !a && !b;
        if (a->index() != b->index())
            return false;
        if (const auto* text = std::get_if<QString>(&*a)) {
            const QString& other = std::get<QString>(*b);
            return text->constData() == other.constData() && text->size() == other.size();
        }
        if (const auto* list = std::get_if<QStringList>(&*a)) {
            const QStringList& other = std::get<QStringList>(*b);
            return list->constData() == other.constData() && list->size() == other.size();
        }
        return *a == *b;
    }

    static bool sameValues(const Inputs& a, const Inputs& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].first != b[i].first || !sameValue(a[i].second, b[i].second))
                return false;
        }
        return true;
    }

    std::mutex m_lock;
    QString m_text;
    QList<LocalSong> m_songs;
    Inputs m_uniqueInputs;
    QList<LocalSong> m_unique;
    bool m_uniqueKnown = false;
};
