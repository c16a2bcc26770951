#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "services/engine/MpvOptions.h"

class AudioPlayer;

// The audio engine could not be loaded or is of an unusable version.
class AudioEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the audio players of its owner: which implementation serves and the demuxer buffer each
// engine player gets. Everything here runs on the UI thread.
class AudioEngine {
public:
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>(qint64 bufferBytes)>;

    static constexpr qint64 smallBufferBytes = mpvSmallBufferBytes;
    static constexpr qint64 largeBufferBytes = mpvLargeBufferBytes;

    // The libmpv players.
    explicit AudioEngine(qint64 bufferBytes = largeBufferBytes);
    AudioEngine(PlayerFactory factory, qint64 bufferBytes);

    std::unique_ptr<AudioPlayer> createPlayer() const;
    qint64 bufferSize() const { return m_bufferBytes; }

    // 4 MiB for a 256 MB memory budget, 8 MiB for every other.
    static qint64 bufferSizeForRam(int ramMb);

    // The audio output forced through TAVIX_AUDIO_OUTPUT ("null" in tests), or empty. Read from
    // the environment, which is the process's own.
    static QString audioOutputOverride();

    // The players' error when the audio library cannot be loaded: it names the library's file
    // (`library`), with the loader's reason after it, so that views can say what is missing.
    static QString libraryMissingError(const QString& library, const QString& reason);
    // The library's file named by such an error, anywhere in `error`; none for any other error.
    static std::optional<QString> missingLibraryIn(const QString& error);

private:
    PlayerFactory m_factory;
    qint64 m_bufferBytes;
};
