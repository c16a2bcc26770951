#pragma once

#include <QString>

// Repeat mode of the queue; the index (0..2) is what the settings store.
enum class PlayRepeat { off = 0, all = 1, one = 2 };

inline QString playRepeatText(PlayRepeat r)
{
    switch (r) {
    case PlayRepeat::off: return QStringLiteral("PlayRepeat.off");
    case PlayRepeat::all: return QStringLiteral("PlayRepeat.all");
    case PlayRepeat::one: return QStringLiteral("PlayRepeat.one");
    }
    return {};
}
