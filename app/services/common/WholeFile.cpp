/*
 * Writes files through QSaveFile so the old content stays unless every byte was written, flushed
 * and renamed into place. write fills and hands over to commit, which callers can also use for a
 * QSaveFile they filled themselves.
 */
#include "services/common/WholeFile.h"

#include <QSaveFile>

bool WholeFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A short write cancels, so the later commit cannot rename a partial file over the old one.
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return commit(file, error);
}

bool WholeFile::commit(QSaveFile& file, QString* error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit(); // only removes the temporary file
        return false;
    }
    // Flushing worked, but the rename itself can still fail. The old file then remains and the
    // error text is reported.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
