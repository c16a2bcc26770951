#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class AudioPlayer;

// The audio engine could not be loaded or is of an unusable version.
class AudioEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Process-wide settings of the audio engine: which player implementation serves and the buffer
// size. Everything here runs on the UI thread.
class AudioEngine {
public:
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

    static constexpr qint64 smallBufferBytes = 4 * 1024 * 1024;
    static constexpr qint64 largeBufferBytes = 8 * 1024 * 1024;

    // Checks the engine library and makes the libmpv player the one that createPlayer() builds.
    // Throws AudioEngineError when the library cannot serve.
    static void initialize();

    static void setPlayerFactory(PlayerFactory factory);
    // A new player from the registered factory; throws AudioEngineError before initialize().
    static std::unique_ptr<AudioPlayer> createPlayer();

    // The demuxer buffer of every engine player created from now on.
    static void setBufferSize(qint64 bytes);
    static qint64 bufferSize();
    // 4 MiB for a 256 MB memory budget, 8 MiB for every other.
    static qint64 bufferSizeForRam(int ramMb);

    // The audio output forced through TAVIX_AUDIO_OUTPUT ("null" in tests), or empty.
    static QString audioOutputOverride();

    // Back to the start-up state (tests).
    static void reset();
};
