#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "models/library/LyricLine.h"

// Parsed lyrics: every line timed, sorted by time, or every line untimed.
class Lyrics {
public:
    Lyrics() = default;
    explicit Lyrics(QList<LyricLine> lines) : m_lines(std::move(lines)) {}

    const QList<LyricLine>& lines() const { return m_lines; }
    // True when there are lines and the first one has a time.
    bool synced() const;

    // LRC or plain text; none for absent or blank text, or when no line remains.
    static std::optional<Lyrics> parse(const std::optional<QString>& text);
    // The line that is current at `position`: the last whose time is at or before it; -1 when
    // the lyrics are not synced or the position lies before the first line.
    int indexAt(std::chrono::milliseconds position) const;

private:
    QList<LyricLine> m_lines;
};
