/*
 * Writes and reads M3U playlists against the local library. buildM3u writes a label line and a
 * native-separator path for each song. import reads the file, parses it with M3uParser, and
 * matches each entry through three hash indexes tried in turn: full path, file name, then the
 * "artist - title" label. The playlist is created only after every entry has been decoded and
 * matched, and songs are added in the order they were first matched.
 */
#include "services/library/PlaylistIo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>

#include "models/library/Playlist.h"
#include "services/library/MusicFiles.h"
#include "services/store/SettingsService.h"

namespace {

QString m3uKey(const QString& path)
{
    QString key = path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Separators unified and case dropped, so "C:\Music\A.mp3" and "c:/music/a.mp3" give the same
    // key.
    return key.toLower();
}

QString fileNameKey(const QString& path)
{
    const QString key = m3uKey(path);
    // With no slash, lastIndexOf gives -1 and the whole key is kept.
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<qsizetype> lookup(const QHash<QString, qsizetype>& index, const QString& key)
{
    const auto it = index.constFind(key);
    return it == index.constEnd() ? std::nullopt : std::optional<qsizetype>(*it);
}

QString playlistNameOf(const QString& path)
{
    const QString fileName = MusicFiles::fileNameOf(path);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "Road Trip.m3u" gives "Road Trip", while ".m3u" keeps its whole name.
    return dot <= 0 ? fileName : fileName.left(dot);
}

} // namespace

QString PlaylistIo::labelOf(const LocalSong& song)
{
    return song.artist.isEmpty() ? song.title : song.artist + QStringLiteral(" - ") + song.title;
}

QByteArray PlaylistIo::buildM3u(const QList<LocalSong>& songs)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    QString text = QStringLiteral("#EXTM3U\n");
    for (const LocalSong& song : songs) {
        // A line break in a tag would start a line of its own in the file.
        text += QStringLiteral("#EXTINF:-1,") + QString(labelOf(song)).replace(lineBreaks, QStringLiteral(" "))
            + QLatin1Char('\n');
        // Written as the system writes paths: players there read Windows' own separators.
        text += QDir::toNativeSeparators(song.path) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

M3uImportResult PlaylistIo::import(const SettingsService& settings, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw M3uError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw M3uError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    file.close();
    const QList<M3uEntry> entries = M3uParser::parse(bytes);

    const QList<LocalSong> library = settings.records().getLocalSongsUnique();
    QHash<QString, qsizetype> byPath;
    QHash<QString, qsizetype> byFileName;
    QHash<QString, qsizetype> byLabel;
    for (qsizetype i = 0; i < library.size(); ++i) {
        // In byPath and byLabel a later song with an equal key overwrites the earlier one, so the
        // last one wins; byFileName keeps the first because of the contains check.
        byPath.insert(m3uKey(library[i].path), i);
        const QString nameKey = fileNameKey(library[i].path);
        if (!byFileName.contains(nameKey))
            byFileName.insert(nameKey, i);
        byLabel.insert(m3uKey(labelOf(library[i])), i);
    }

    // Every entry is decoded before the playlist exists, so a broken file creates nothing.
    QList<qsizetype> matched;
    QSet<QString> matchedIds;
    for (const M3uEntry& entry : entries) {
        std::optional<qsizetype> hit = lookup(byPath, m3uKey(entry.location));
        if (!hit)
            hit = lookup(byFileName, fileNameKey(entry.location));
        // The label is tried only when both path and file name miss and the entry had an "#EXTINF"
        // title.
        if (!hit && entry.title)
            hit = lookup(byLabel, m3uKey(*entry.title));
        if (hit) {
            const LocalSong& song = library[*hit];
            // Deduplicated by song id: entries that name the same song add it once, so found can
            // be lower than total.
            if (!matchedIds.contains(song.id)) {
                matchedIds.insert(song.id);
                matched.append(*hit);
            }
        }
    }

    const Playlist playlist = settings.collections().createPlaylist(playlistNameOf(path));
    for (qsizetype index : matched)
        settings.collections().addToPlaylist(playlist.id, library[index].id);
    // total counts every entry line, matched or not.
    return M3uImportResult{int(matched.size()), playlist.name, int(entries.size())};
}
