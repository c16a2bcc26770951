#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// A file written whole: under a temporary name in the same folder, renamed over the old one only
// when every byte reached the disk, so a full disk or an I/O error leaves the old content.
class WholeFile {
public:
    // Writes `bytes` as the file's new content; false (and `error` set) when the old one stays.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Ends a QSaveFile the caller filled. QSaveFile's own commit (Qt 6.4) does not check the
    // flush of the bytes it still buffers and renames a short file over the old one; this
    // flushes first and renames only when nothing failed.
    static bool commit(QSaveFile& file, QString* error = nullptr);
};
