#pragma once

#include <QString>
#include <QStringList>

// The file-name rules of the music folder: which files are songs, what their titles are, how
// paths are compared and how a free name is found.
class MusicFiles {
public:
    // mp3, m4a, aac, wav, flac, ogg, opus, wma, aiff, m4b, webm.
    static const QStringList& audioExtensions();
    // The seven types the import dialog offers.
    static const QStringList& pickerExtensions();
    // The key of an earlier version's image cache; entries named so are never songs.
    static QString cacheKey() { return QStringLiteral("libCachedImageData"); }

    // The lower-cased text after the last "." when that "." is neither first nor last.
    static QString extensionOf(const QString& fileName);
    static bool isAudioFileName(QStringView fileName);
    static bool isAudioFileName(const QString& fileName) { return isAudioFileName(QStringView(fileName)); }
    // The file-name part of a path, without copying it.
    static QStringView fileNameView(QStringView path);
    // The last component of a path ("\" and "/" both separate).
    static QString fileNameOf(const QString& path);
    // The name before its last "."; the whole name when the only "." is first or there is none.
    static QString titleOf(const QString& fileName);
    static QString titleOf(QStringView fileName);
    // Path comparison key: "\" as "/", lower case, trailing "/" removed.
    static QString normPath(const QString& path);
    // The extension in its own case when at most five characters follow the last "." (not
    // first); "mp3" otherwise.
    static QString namingExtension(const QString& fileName);
    // folder/name when nothing exists there, else the first free "title (k).ext", k = 2, 3, ...
    static QString uniqueFile(const QString& folder, const QString& name);

    // Deletes the image-cache leftovers directly in the folder; errors are ignored.
    static void purgeCacheJunk(const QString& folder);
    // True when something (a file, a folder or a link, even a broken one) is at the path.
    static bool entryExists(const QString& path);
};
