/*
 * Makes audio players through a stored factory, passing each the buffer size fixed at
 * construction; the default factory makes libmpv players. It also writes and reads back the
 * library-load error text.
 */
#include "services/engine/AudioEngine.h"

#include "services/engine/AudioPlayer.h"
#include "services/engine/MpvAudioPlayer.h"

AudioEngine::AudioEngine(qint64 bufferBytes)
    : AudioEngine([](qint64 bytes) { return std::make_unique<MpvAudioPlayer>(bytes); }, bufferBytes)
{}

AudioEngine::AudioEngine(PlayerFactory factory, qint64 bufferBytes)
    : m_factory(std::move(factory)), m_bufferBytes(bufferBytes)
{}

std::unique_ptr<AudioPlayer> AudioEngine::createPlayer() const
{
    if (!m_factory)
        throw AudioEngineError("the audio engine has no player");
    return m_factory(m_bufferBytes);
}

qint64 AudioEngine::bufferSizeForRam(int ramMb)
{
    // Only exactly 256 picks the small buffer; 128 or 512 both get the large one.
    return ramMb == 256 ? smallBufferBytes : largeBufferBytes;
}

QString AudioEngine::audioOutputOverride()
{
    return qEnvironmentVariable("TAVIX_AUDIO_OUTPUT");
}

namespace {
const QString missingPrefix = QStringLiteral("the audio library cannot be loaded: ");
} // namespace

QString AudioEngine::libraryMissingError(const QString& library, const QString& reason)
{
    QString text = missingPrefix + library;
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

std::optional<QString> AudioEngine::missingLibraryIn(const QString& error)
{
    const qsizetype at = error.indexOf(missingPrefix);
    if (at < 0)
        return std::nullopt;
    // For "...cannot be loaded: libmpv.so (not found)" the rest is cut at " (", giving libmpv.so;
    // with no reason, the whole rest is kept.
    const QString rest = error.mid(at + missingPrefix.size());
    const QString library = rest.section(QStringLiteral(" ("), 0, 0).trimmed();
    if (library.isEmpty())
        return std::nullopt;
    return library;
}
