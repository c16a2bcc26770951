/*
 * Windows side of FileNames. Names are UTF-16 here, so decode and encode are Qt's own name
 * conversions and the queries go through QFileInfo and QFile. walkFiles lists hidden files too,
 * skips symbolic links and returns paths with backslashes.
 */
#include "services/common/FileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString FileNames::decode(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray FileNames::encode(const QString& path)
{
    return QFile::encodeName(path);
}

qint64 FileNames::fileSize(const QString& path)
{
    const QFileInfo info(path);
    // A folder or a missing path gives -1.
    return info.isFile() ? info.size() : -1;
}

bool FileNames::exists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool FileNames::remove(const QString& path)
{
    return QFile::remove(path);
}

QStringList FileNames::walkFiles(const QString& root)
{
    QStringList out;
    // As Windows writes paths: these become the songs' stored paths, shown and handed on.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir::toNativeSeparators(it.next()));
    return out;
}
