#include "services/engine/AudioEngine.h"

#include "services/engine/AudioPlayer.h"
#include "services/engine/MpvAudioPlayer.h"

namespace {
struct EngineSettings {
    AudioEngine::PlayerFactory factory;
    qint64 bufferSize = AudioEngine::largeBufferBytes;
};

EngineSettings& settings()
{
    static EngineSettings s;
    return s;
}
} // namespace

void AudioEngine::initialize()
{
    MpvAudioPlayer::checkEngine();
    setPlayerFactory([] { return std::make_unique<MpvAudioPlayer>(); });
}

void AudioEngine::setPlayerFactory(PlayerFactory factory)
{
    settings().factory = std::move(factory);
}

std::unique_ptr<AudioPlayer> AudioEngine::createPlayer()
{
    if (!settings().factory)
        throw AudioEngineError("the audio engine is not initialised");
    return settings().factory();
}

void AudioEngine::setBufferSize(qint64 bytes)
{
    settings().bufferSize = bytes;
}

qint64 AudioEngine::bufferSize()
{
    return settings().bufferSize;
}

qint64 AudioEngine::bufferSizeForRam(int ramMb)
{
    return ramMb == 256 ? smallBufferBytes : largeBufferBytes;
}

QString AudioEngine::audioOutputOverride()
{
    return qEnvironmentVariable("TAVIX_AUDIO_OUTPUT");
}

void AudioEngine::reset()
{
    settings() = EngineSettings();
}
