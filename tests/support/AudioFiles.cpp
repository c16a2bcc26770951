/*
 * Test helpers that make audio files on demand. Tones and re-encodes run ffmpeg as a child process
 * and wait up to a minute for it. WAV files are written byte by byte with no external tool. Covers
 * and lyrics are added with TagLib, with the tag type chosen from the file's extension, so the
 * file must already exist, for example from writeTone. png() makes small images in memory to
 * embed.
 */
#include "support/AudioFiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <tpropertymap.h>
#include <unsynchronizedlyricsframe.h>
#include <vorbisfile.h>
#include <xiphcomment.h>

namespace tavix::test {

namespace {

TagLib::ByteVector vectorOf(const QByteArray& bytes)
{
    // Copies the bytes into a TagLib vector; the size is cast to unsigned.
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

TagLib::String mimeOf(const QByteArray& bytes)
{
    // Bytes that start with the PNG signature are labelled image/png; anything else is labelled
    // JPEG.
    return bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg";
}

// A front-cover picture block. It is shared by FLAC files and by Vorbis and Opus comments, and the
// raw pointer is passed straight to addPicture.
TagLib::FLAC::Picture* flacPicture(const QByteArray& bytes)
{
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(mimeOf(bytes));
    picture->setData(vectorOf(bytes));
    return picture;
}

} // namespace

// Writes the 44-byte canonical header, then the samples as little-endian 16-bit mono.
bool AudioFiles::writeWav(const QString& path, int count, const std::function<qint16(int)>& sample, int rate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // RIFF size = 36 + data bytes. For example, count 100 gives 36 + 200 = 236.
    out << quint32(36 + count * 2);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: size 16, PCM format 1, 1 channel, the sample rate, bytes per second rate × 2
    // (44100 gives 88200), block align 2, 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(count * 2);
    for (int k = 0; k < count; ++k)
        out << sample(k);
    // Returns false if any stream write failed or the flush did.
    return out.status() == QDataStream::Ok && file.flush();
}

bool AudioFiles::convert(const QString& source, const QString& target)
{
    QProcess process;
    // -y lets ffmpeg overwrite an existing target, and the target's extension chooses the format.
    process.start(ffmpeg(),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), source,
            target});
    if (!process.waitForFinished(60000))
        return false;
    // Success needs a normal exit with code 0 and the target on disk; a timeout, crash or error
    // code gives false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && QFile::exists(target);
}

bool AudioFiles::writeTone(const QString& path, double seconds, double volumeDb)
{
    // A 440 Hz sine at 48 kHz from ffmpeg's lavfi source, scaled by the volume filter in dB.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), QStringLiteral("-af"),
        QStringLiteral("volume=%1dB").arg(volumeDb)};
    // .ogg is forced to libvorbis; the other formats take the codec ffmpeg picks from the
    // extension.
    if (path.endsWith(QLatin1String(".ogg")))
        args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
    args << path;
    QProcess process;
    process.start(ffmpeg(), args);
    if (!process.waitForFinished(60000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && QFile::exists(path);
}

bool AudioFiles::embedPicture(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // MP3 gets an APIC frame, and the ID3v2 tag is created if the file has none.
    if (path.endsWith(QLatin1String(".mp3"))) {
        TagLib::MPEG::File file(name.constData());
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setMimeType(mimeOf(bytes));
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        frame->setPicture(vectorOf(bytes));
        file.ID3v2Tag(true)->addFrame(frame);
        return file.save();
    }
    if (path.endsWith(QLatin1String(".flac"))) {
        TagLib::FLAC::File file(name.constData());
        file.addPicture(flacPicture(bytes));
        return file.save();
    }
    if (path.endsWith(QLatin1String(".m4a"))) {
        TagLib::MP4::File file(name.constData());
        // The MP4 "covr" item is replaced outright, so any earlier covers go, while the other
        // formats add a picture.
        const auto format = bytes.startsWith("\x89PNG") ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(format, vectorOf(bytes)));
        file.tag()->setItem("covr", TagLib::MP4::Item(covers));
        return file.save();
    }
    if (path.endsWith(QLatin1String(".ogg"))) {
        TagLib::Ogg::Vorbis::File file(name.constData());
        file.tag()->addPicture(flacPicture(bytes));
        return file.save();
    }
    if (path.endsWith(QLatin1String(".opus"))) {
        TagLib::Ogg::Opus::File file(name.constData());
        file.tag()->addPicture(flacPicture(bytes));
        return file.save();
    }
    // An unknown extension returns false without touching the file.
    return false;
}

bool AudioFiles::embedLyrics(const QString& path, const QString& lyrics)
{
    const QByteArray name = QFile::encodeName(path);
    const TagLib::String text(lyrics.toStdString(), TagLib::String::UTF8);
    // MP3 gets a UTF-8 USLT frame marked "eng"; every other format goes through TagLib's generic
    // LYRICS property.
    if (path.endsWith(QLatin1String(".mp3"))) {
        TagLib::MPEG::File file(name.constData());
        auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        frame->setLanguage("eng");
        frame->setText(text);
        file.ID3v2Tag(true)->addFrame(frame);
        return file.save();
    }
    TagLib::FileRef ref(name.constData());
    // Returns false when TagLib cannot open the file.
    if (ref.isNull())
        return false;
    TagLib::PropertyMap properties = ref.file()->properties();
    properties.replace("LYRICS", TagLib::StringList(text));
    ref.file()->setProperties(properties);
    return ref.save();
}

QByteArray AudioFiles::png(int side, unsigned rgb)
{
    // Fills a side × side RGB32 image with one colour and encodes it as PNG into an in-memory
    // buffer.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tavix::test
