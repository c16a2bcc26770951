#pragma once

#include <QByteArray>
#include <QString>

// The picture file the host's media overlay reads for the current song. It lives in a folder
// only this user can enter in the user's temporary folder (see temporaryBase), else one in the
// cache location, never under a guessable name in a temporary folder shared between users,
// where a planted link could redirect the write.
class MediaThumbnail {
public:
    static inline const QString prefix = QStringLiteral("tavix_cover_");

    // FNV-1a over the bytes: the stable name part of a song id.
    static quint32 hash(const QByteArray& bytes);
    // "tavix_cover_" + the hash of the id's UTF-8 written unsigned + ".img".
    static QString fileName(const QString& songId);
    // The user's own temporary folder: %TEMP% on Windows; on Linux, where /tmp is shared, the
    // runtime folder, which only the user can enter.
    static QString temporaryBase();
    // The private folder, created 0700 when missing; empty when none can be had.
    static QString folder();
    // The file's full path in folder(), with the system's separators; empty without a folder.
    static QString pathFor(const QString& songId);

    // Writes the bytes whole (temporary file, then renamed), readable by the user only.
    static bool write(const QString& path, const QByteArray& bytes);
    // Deletes a file only when it is one of ours: directly in folder() with our prefix.
    static bool remove(const QString& path);
};
