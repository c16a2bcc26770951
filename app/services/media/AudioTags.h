#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads what the player needs from an audio file's tags through TagLib. Both calls are
// blocking and safe to run on a worker thread; unreadable files give none.
class AudioTags {
public:
    // The lyrics text of the tags (ID3v2 USLT, Vorbis/FLAC LYRICS, MP4 ©lyr, APE), read
    // without pictures.
    static std::optional<QString> lyrics(const QString& path);
    // The bytes of the first embedded picture: ID3v2 APIC (MP3, WAV, AIFF), FLAC picture
    // blocks, MP4 covr, Ogg METADATA_BLOCK_PICTURE.
    static std::optional<QByteArray> firstPicture(const QString& path);
};
