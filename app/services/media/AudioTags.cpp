/*
 * Opens an audio file with TagLib, without reading audio properties, and takes out either the
 * lyrics from its generic property map or the bytes of its first embedded picture. For pictures,
 * dynamic_cast finds the concrete file type, and each family goes to a helper for its tag format.
 * These are ID3v2 APIC frames, FLAC picture blocks with a Xiph comment as fallback, MP4 covr
 * items, or Xiph comment pictures for the Ogg formats. An open failure, an unknown type or a
 * missing tag gives none.
 */
#include "services/media/AudioTags.h"

#include <aifffile.h>
#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tpropertymap.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

#include "services/media/TagPath.h"

namespace {

QByteArray bytesOf(const TagLib::ByteVector& data)
{
    // The bytes are copied into the QByteArray, so the result outlives the TagLib objects.
    return QByteArray(data.data(), qsizetype(data.size()));
}

std::optional<QByteArray> fromId3v2(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return std::nullopt;
    // The first APIC frame that really is an AttachedPictureFrame is taken, whatever its picture
    // type.
    const auto& frames = tag->frameListMap()["APIC"];
    for (auto* frame : frames) {
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            return bytesOf(picture->picture());
    }
    return std::nullopt;
}

std::optional<QByteArray> fromXiph(TagLib::Ogg::XiphComment* comment)
{
    if (!comment)
        return std::nullopt;
    const auto pictures = comment->pictureList();
    if (pictures.isEmpty())
        return std::nullopt;
    // The first picture in the comment is taken, whatever its picture type.
    return bytesOf(pictures.front()->data());
}

std::optional<QByteArray> fromFlac(TagLib::FLAC::File* file)
{
    const auto pictures = file->pictureList();
    // Native FLAC picture blocks come first; the Xiph comment's pictures are tried only when there
    // are none.
    if (!pictures.isEmpty())
        return bytesOf(pictures.front()->data());
    if (file->hasXiphComment())
        return fromXiph(file->xiphComment());
    return std::nullopt;
}

std::optional<QByteArray> fromMp4(TagLib::MP4::File* file)
{
    auto* tag = file->tag();
    // contains is checked first, so item() is never asked for a key the tag lacks.
    if (!tag || !tag->contains("covr"))
        return std::nullopt;
    const auto covers = tag->item("covr").toCoverArtList();
    if (covers.isEmpty())
        return std::nullopt;
    return bytesOf(covers.front().data());
}

} // namespace

std::optional<QString> AudioTags::lyrics(const QString& path)
{
    const TagPath name(path);
    // false skips reading audio properties, since only the tags are needed.
    TagLib::FileRef ref(name.name(), false);
    // isNull covers files TagLib could not open or recognise; isValid rejects files it opened but
    // could not parse.
    if (ref.isNull() || !ref.file()->isValid())
        return std::nullopt;
    const TagLib::PropertyMap properties = ref.file()->properties();
    for (const auto& [key, values] : properties) {
        if (values.isEmpty())
            continue;
        // This matches plain "LYRICS" and qualified keys such as "LYRICS:desc". The first
        // non-empty match in map order wins, and only its first value is returned, converted as
        // UTF-8.
        if (key == "LYRICS" || key.startsWith("LYRICS:"))
            return QString::fromStdString(values.front().to8Bit(true));
    }
    return std::nullopt;
}

std::optional<QByteArray> AudioTags::firstPicture(const QString& path)
{
    const TagPath name(path);
    TagLib::FileRef ref(name.name(), false);
    if (ref.isNull() || !ref.file()->isValid())
        return std::nullopt;
    TagLib::File* file = ref.file();
    // The casts are tried in turn, and the first matching type decides; no other format is tried
    // for that file.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file))
        return mpeg->hasID3v2Tag() ? fromId3v2(mpeg->ID3v2Tag()) : std::nullopt;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        return fromFlac(flac);
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file))
        return fromMp4(mp4);
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
        return fromXiph(vorbis->tag());
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file))
        return fromXiph(opus->tag());
    if (auto* speex = dynamic_cast<TagLib::Ogg::Speex::File*>(file))
        return fromXiph(speex->tag());
    if (auto* oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file))
        return fromXiph(oggFlac->tag());
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return wav->hasID3v2Tag() ? fromId3v2(wav->ID3v2Tag()) : std::nullopt;
    // For AIFF, tag() is what gets passed as the ID3v2 tag.
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return aiff->hasID3v2Tag() ? fromId3v2(aiff->tag()) : std::nullopt;
    return std::nullopt;
}
