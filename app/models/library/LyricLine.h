#pragma once

#include <QString>
#include <chrono>
#include <optional>

// One line of lyrics: timed (synchronised lyrics) or untimed (plain lyrics).
struct LyricLine {
    std::optional<std::chrono::milliseconds> time;
    QString text;
};
