#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File paths as the program keeps them. A Linux file name is any bytes, and Qt reads bytes that
// are not UTF-8 as U+FFFD, which names no file. Such a name is kept with each of those bytes as
// one character U+F780 + (byte - 0x80) of the private use area, so the text stores as UTF-8 and
// turns back into the very bytes. On Windows names are UTF-16 and pass through as Qt has them.
class FileNames {
public:
    // The path of these file-system bytes; the same as QFile::decodeName for UTF-8.
    static QString decode(const QByteArray& bytes);
    // The file-system bytes of a path made by `decode`; the same as QFile::encodeName otherwise.
    static QByteArray encode(const QString& path);
    // The path for showing: kept bytes read as U+FFFD.
    static QString readable(const QString& path);

    // A regular file (a symbolic link is followed) and its size; -1 when none.
    static qint64 fileSize(const QString& path);
    static bool exists(const QString& path);
    // Deletes the file; false when it could not.
    static bool remove(const QString& path);

    // Regular files under root, hidden ones too, without following symbolic links; on Windows
    // with its own separators.
    static QStringList walkFiles(const QString& root);
};
