#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <stdexcept>

class ByteStream;

// A file that could not be written, renamed or copied.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that is complete and in place, but a step after its rename failed (recording it):
// the caller must not write the same content again under another name.
class KeptFileError : public FileError {
public:
    using FileError::FileError;
};

// Writing through a temporary "<target>.part" that becomes the target only when complete.
class PartFile {
public:
    static QString partOf(const QString& target) { return target + QStringLiteral(".part"); }

    // Writes every chunk of `stream` to `part` (emptied first), calling onChunk with the bytes
    // written so far after each chunk; flushes and closes. Yields the number of bytes. Throws
    // the stream's errors and FileError; the caller removes the part file on failure.
    static QCoro::Task<qint64> fill(
        ByteStream& stream, QString part, int idleMs, std::function<void(qint64)> onChunk = {});

    // Renames part to target, replacing an existing target in one step when `replace` is set
    // (a kill leaves the old file or the new one). Throws
    // FileError.
    static void commit(const QString& part, const QString& target, bool replace);
    // Removes the file when it exists; errors are ignored.
    static void discard(const QString& path);

    // Copies source to target through target's part file, off the UI thread. True when the
    // target exists afterwards with more than 0 bytes; otherwise no file is left behind.
    static QCoro::Task<bool> copyComplete(QString source, QString target);
};
