#pragma once

#include <QList>
#include <QString>
#include <mutex>
#include <optional>

#include "models/library/LocalSong.h"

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

private:
    std::mutex m_lock;
    QString m_text;
    QList<LocalSong> m_songs;
};
