/*
 * Finds or makes a folder only the user can enter, names each picture by an FNV-1a hash of the
 * song id, writes whole files, and deletes only its own files. folder() tries the user's temporary
 * base first, then the cache location. pathFor and remove call it anew on each use, so the folder
 * is checked again every time.
 */
#include "services/desktop/MediaThumbnail.h"
#include "services/common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFile::Permissions ownerOnlyDir =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// A real folder (not a link), made for the user alone when it is missing.
QString privateFolder(const QString& base, const QString& name)
{
    // An unknown base gives no folder.
    if (base.isEmpty())
        return {};
    const QString path = QDir(base).filePath(name);
    const QFileInfo info(path);
    // A link is refused, so writes cannot be redirected through it.
    if (info.isSymLink())
        return {};
    if (!info.exists()) {
        // mkpath makes the base and its parents; the last folder gets owner-only rights as it is
        // created.
        if (!QDir().mkpath(base) || !QDir(base).mkdir(name, ownerOnlyDir))
            return {};
    } else if (!info.isDir()) {
        return {};
    }
    // Also applied to an existing folder, narrowing one that was made with wider rights.
    QFile::setPermissions(path, ownerOnlyDir);
    return path;
}

} // namespace

quint32 MediaThumbnail::hash(const QByteArray& bytes)
{
    // These are the 32-bit FNV offset basis and FNV prime.
    quint32 h = 2166136261u;
    for (const char c : bytes) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return h;
}

QString MediaThumbnail::fileName(const QString& songId)
{
    // The unsigned hash is written in decimal digits.
    return prefix + QString::number(hash(songId.toUtf8())) + QStringLiteral(".img");
}

QString MediaThumbnail::folder()
{
    const QString name = QStringLiteral("tavix-music");
    QString found = privateFolder(temporaryBase(), name);
    if (found.isEmpty())
        found = privateFolder(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QStringLiteral("media-overlay"));
    return found;
}

QString MediaThumbnail::pathFor(const QString& songId)
{
    const QString dir = folder();
    // The host hands it to the system's media controls as it is.
    return dir.isEmpty() ? QString() : QDir::toNativeSeparators(QDir(dir).filePath(fileName(songId)));
}

bool MediaThumbnail::write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Rights are set right after opening, before any bytes are written.
    file.setPermissions(ownerOnlyFile);
    if (file.write(bytes) != bytes.size())
        return false;
    return WholeFile::commit(file);
}

bool MediaThumbnail::remove(const QString& path)
{
    const QFileInfo info(path);
    const QString dir = folder();
    // Folders are compared as QFileInfo, so separator style does not matter. A path elsewhere, or
    // one without the prefix, is left alone.
    if (dir.isEmpty() || !info.fileName().startsWith(prefix) || QFileInfo(info.absolutePath()) != QFileInfo(dir))
        return false;
    return QFile::remove(path);
}
