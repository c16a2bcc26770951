/*
 * Holds the file-name rules that scanning, import and naming share, as static functions over
 * strings plus two that touch the disk. The extension and title helpers all look for the last "."
 * and treat a dot at position 0 as no extension, so ".mp3" is a title and not a song. uniqueFile
 * combines entryExists, titleOf and namingExtension to find a free name, and purgeCacheJunk
 * deletes entries whose names start with cacheKey.
 */
#include "services/library/MusicFiles.h"
#include "services/store/SettingsService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

const QStringList& MusicFiles::audioExtensions()
{
    static const QStringList list = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
        QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus"),
        QStringLiteral("wma"), QStringLiteral("aiff"), QStringLiteral("m4b"), QStringLiteral("webm")};
    return list;
}

const QStringList& MusicFiles::pickerExtensions()
{
    static const QStringList list = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
        QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus")};
    return list;
}

QString MusicFiles::extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Both "a." (dot last) and ".hidden" (dot first) give "" here.
    if (dot <= 0 || dot == fileName.size() - 1)
        return QString();
    return fileName.mid(dot + 1).toLower();
}

bool MusicFiles::isAudioFileName(QStringView fileName)
{
    // Called for every file a scan walks: compared in place, nothing copied.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return false;
    const QStringView ext = fileName.mid(dot + 1);
    // The known extensions are ASCII, and no other character lower-cases to a letter of theirs.
    const auto sameLowered = [ext](const QString& known) {
        if (ext.size() != known.size())
            return false;
        for (qsizetype i = 0; i < ext.size(); ++i) {
            char16_t c = ext[i].unicode();
            if (c >= u'A' && c <= u'Z')
                c += u'a' - u'A';
            if (c != known[i].unicode())
                return false;
        }
        return true;
    };
    // The full list counts, including types that pickerExtensions leaves out, such as wma and
    // webm.
    return std::any_of(audioExtensions().cbegin(), audioExtensions().cend(), sameLowered);
}

QStringView MusicFiles::fileNameView(QStringView path)
{
    // One pass from the end: called for every file a scan walks.
    qsizetype start = path.size();
    // Either separator stops the walk: "C:\Music\a.mp3" gives "a.mp3", and a path that ends in a
    // separator gives an empty view.
    while (start > 0 && path[start - 1] != QLatin1Char('/') && path[start - 1] != QLatin1Char('\\'))
        --start;
    return path.mid(start);
}

QString MusicFiles::fileNameOf(const QString& path)
{
    return fileNameView(path).toString();
}

QString MusicFiles::titleOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // ".bashrc" keeps its whole name, and "a.b.mp3" gives "a.b".
    return dot <= 0 ? fileName : fileName.left(dot);
}

QString MusicFiles::titleOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot <= 0 ? fileName : fileName.left(dot)).toString();
}

QString MusicFiles::normPath(const QString& path)
{
    // One path key for the scan and the stored library.
    return LibraryRecords::normPath(path);
}

QString MusicFiles::namingExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A long tail after the dot is not taken as an extension: "Song.Remastered Version" has 18
    // characters after its dot, so "mp3" is used. A name with no dot also gets "mp3".
    if (dot <= 0 || fileName.size() - dot - 1 > 5)
        return QStringLiteral("mp3");
    return fileName.mid(dot + 1);
}

bool MusicFiles::entryExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a broken link reports false; isSymLink covers that case, so the
    // name of a dangling link is never reused.
    return info.exists() || info.isSymLink();
}

QString MusicFiles::uniqueFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString first = dir.filePath(name);
    if (!entryExists(first))
        return first;
    const QString title = titleOf(name);
    const QString ext = namingExtension(name);
    // The loop has no upper bound and ends only when a free name turns up: if "song.mp3" is taken,
    // "song (2).mp3" is tried, then "song (3).mp3".
    for (int k = 2;; ++k) {
        // The extension comes from namingExtension, so a name without one gets it in numbered
        // form: "track" becomes "track (2).mp3".
        const QString candidate = dir.filePath(QStringLiteral("%1 (%2).%3").arg(title, QString::number(k), ext));
        if (!entryExists(candidate))
            return candidate;
    }
}

void MusicFiles::purgeCacheJunk(const QString& folder)
{
    // Only the folder's direct entries are listed; Hidden and System make hidden leftovers visible
    // too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.fileName().startsWith(cacheKey()))
            continue;
        // A link that points to a folder is removed as a link by QFile::remove, so the folder it
        // points to is not emptied.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}
