#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tavix::test {

// Audio files made at test time with Debian's ffmpeg, and tags written onto them with TagLib.
class AudioFiles {
public:
    static QString ffmpeg() { return QStringLiteral("/usr/bin/ffmpeg"); }
    // A sine tone of `seconds` at `volumeDb` relative to full scale; the format follows the
    // file's extension (.mp3, .flac, .m4a, .ogg, .opus, .wav). Returns false when ffmpeg fails.
    static bool writeTone(const QString& path, double seconds = 1.0, double volumeDb = -20.0);
    // A mono 16-bit PCM WAV file of `count` samples at `rate`, sample k being `sample(k)`.
    static bool writeWav(const QString& path, int count, const std::function<qint16(int)>& sample, int rate = 44100);
    // Re-encodes `source` into `target`; the format follows the target's extension.
    static bool convert(const QString& source, const QString& target);
    // Embeds `picture` (JPEG or PNG bytes) as the file's first cover.
    static bool embedPicture(const QString& path, const QByteArray& picture);
    // Sets the lyrics tag.
    static bool embedLyrics(const QString& path, const QString& lyrics);
    // A small valid PNG of the given colour.
    static QByteArray png(int side = 8, unsigned rgb = 0xff0000);
};

} // namespace tavix::test
