#pragma once

#include <QString>

// What a failure of the player came from: the command that failed, the song that played, the
// equalizer or the audio output.
enum class PlayerErrorKind { load, play, seek, stop, insert, move, remove, clear, equalizer, output, outputLost };

// A failure of the player as it is told: its kind and the player's own words. The text shown
// starts with the kind's prefix ("load: ").
struct PlayerError {
    PlayerErrorKind kind;
    QString detail;

    static QString prefix(PlayerErrorKind kind)
    {
        switch (kind) {
        case PlayerErrorKind::load: return QStringLiteral("load: ");
        case PlayerErrorKind::play: return QStringLiteral("play: ");
        case PlayerErrorKind::seek: return QStringLiteral("seek: ");
        case PlayerErrorKind::stop: return QStringLiteral("stop: ");
        case PlayerErrorKind::insert: return QStringLiteral("insert: ");
        case PlayerErrorKind::move: return QStringLiteral("move: ");
        case PlayerErrorKind::remove: return QStringLiteral("remove: ");
        case PlayerErrorKind::clear: return QStringLiteral("clear: ");
        case PlayerErrorKind::equalizer: return QStringLiteral("equalizer: ");
        // The output could not be opened.
        case PlayerErrorKind::output: return QStringLiteral("output: ");
        // The output went away while a song played; the song and its place are kept.
        case PlayerErrorKind::outputLost: return QStringLiteral("output lost: ");
        }
        return {};
    }
    QString text() const { return prefix(kind) + detail; }

    friend bool operator==(const PlayerError&, const PlayerError&) = default;
};
