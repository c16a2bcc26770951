#include "services/library/PlaylistIo.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <optional>

#include "models/Playlist.h"
#include "services/library/MusicFiles.h"
#include "services/store/SettingsService.h"

namespace {

QString m3uKey(const QString& path)
{
    QString key = path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.toLower();
}

QString fileNameKey(const QString& path)
{
    const QString key = m3uKey(path);
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isTrimmable(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

QString trimLine(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isTrimmable(line[start]))
        ++start;
    while (end > start && isTrimmable(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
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
        text += QStringLiteral("#EXTINF:-1,") + QString(labelOf(song)).replace(lineBreaks, QStringLiteral(" ")) + QLatin1Char('\n');
        text += song.path + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString PlaylistIo::decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString PlaylistIo::decodeFileAddress(const QString& entry)
{
    // "file://" and the path; a Windows drive path keeps no slash in front of its letter.
    QString rest = entry.mid(7);
    static const QRegularExpression drive(QStringLiteral("^/[A-Za-z]:"));
    if (drive.match(rest).hasMatch())
        rest.remove(0, 1);
    QByteArray bytes;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c.unicode() >= 128)
            throw M3uError("a file address holds a character outside ASCII");
        if (c != u'%') {
            bytes.append(char(c.unicode()));
            continue;
        }
        const int high = i + 1 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw M3uError("a file address holds a broken escape");
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(bytes);
    if (utf8.hasError())
        throw M3uError("a file address is not UTF-8");
    return path;
}

QCoro::Task<M3uImportResult> PlaylistIo::import(const SettingsService& settings, QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw M3uError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw M3uError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    file.close();
    const QStringList lines = decodeText(bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));

    const QList<LocalSong> library = settings.getLocalSongsUnique();
    QHash<QString, qsizetype> byPath;
    QHash<QString, qsizetype> byFileName;
    QHash<QString, qsizetype> byLabel;
    for (qsizetype i = 0; i < library.size(); ++i) {
        byPath.insert(m3uKey(library[i].path), i);
        const QString nameKey = fileNameKey(library[i].path);
        if (!byFileName.contains(nameKey))
            byFileName.insert(nameKey, i);
        byLabel.insert(m3uKey(labelOf(library[i])), i);
    }

    // Every entry is decoded before the playlist exists, so a broken file creates nothing.
    QList<qsizetype> matched;
    QSet<QString> matchedIds;
    std::optional<QString> pendingTitle;
    int total = 0;
    for (const QString& raw : lines) {
        const QString line = trimLine(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF"))) {
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            pendingTitle = comma < 0 ? std::nullopt : std::optional<QString>(line.mid(comma + 1).trimmed());
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QString entry = line.startsWith(QLatin1String("file:///")) ? decodeFileAddress(line) : line;
        std::optional<qsizetype> hit = lookup(byPath, m3uKey(entry));
        if (!hit)
            hit = lookup(byFileName, fileNameKey(entry));
        if (!hit && pendingTitle)
            hit = lookup(byLabel, m3uKey(*pendingTitle));
        if (hit) {
            const LocalSong& song = library[*hit];
            if (!matchedIds.contains(song.id)) {
                matchedIds.insert(song.id);
                matched.append(*hit);
            }
        }
        pendingTitle.reset();
        ++total;
    }

    const Playlist playlist = settings.createPlaylist(playlistNameOf(path));
    for (qsizetype index : matched)
        settings.addToPlaylist(playlist.id, library[index].id);
    co_return M3uImportResult { int(matched.size()), playlist.name, total };
}
