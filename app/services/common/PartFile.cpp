/*
 * Writes downloads to a part file and moves the part onto its target only when it is whole. fill
 * streams chunks from a ByteStream into the part file and reports the running total. commit
 * renames the part onto the target, and discard removes a leftover part. copyComplete copies a
 * file through its part on a worker thread. Failures throw FileError with the path and Qt's or the
 * system's error text.
 */
#include "services/common/PartFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <filesystem>
#include <system_error>

#include "services/net/ByteStream.h"
#include "services/common/FutureAwaiter.h"

QCoro::Task<qint64> PartFile::fill(ByteStream& stream, QString part, int idleMs, std::function<void(qint64)> onChunk)
{
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError("cannot write " + part.toStdString() + ": " + file.errorString().toStdString());
    qint64 written = 0;
    for (;;) {
        auto reading = stream.next(idleMs);
        const std::optional<QByteArray> chunk = co_await std::move(reading);
        // An empty optional ends the stream. An error thrown by the read leaves the part holding
        // what was written so far.
        if (!chunk)
            break;
        if (file.write(*chunk) != chunk->size())
            throw FileError("cannot write " + part.toStdString() + ": " + file.errorString().toStdString());
        // onChunk gets the running total, not the chunk size: chunks of 1000 and 500 bytes report
        // 1000, then 1500.
        written += chunk->size();
        if (onChunk)
            onChunk(written);
    }
    if (!file.flush())
        throw FileError("cannot write " + part.toStdString() + ": " + file.errorString().toStdString());
    file.close();
    co_return written;
}

void PartFile::commit(const QString& part, const QString& target, bool replace)
{
    if (replace) {
        // One rename that replaces the target in a single step: removing it first would leave
        // neither the old file nor the new one if the program died in between.
        std::error_code error;
        std::filesystem::rename(
            std::filesystem::path(part.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
        if (error)
            throw FileError(
                "cannot rename " + part.toStdString() + " to " + target.toStdString() + ": " + error.message());
        return;
    }
    // QFile::rename fails when the target already exists, so without replace an existing file is
    // kept and this throws.
    if (!QFile::rename(part, target))
        throw FileError("cannot rename " + part.toStdString() + " to " + target.toStdString());
}

void PartFile::discard(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

QCoro::Task<bool> PartFile::copyComplete(QString source, QString target)
{
    const QString part = partOf(target);
    // Only paths cross to the worker; it touches no Qt object of this thread.
    QFuture<bool> copied = QtConcurrent::run([source, target, part] {
        discard(part);
        const bool copiedToPart = QFile::copy(source, part);
        // The copy goes into place only when it is not empty and no target has appeared in the
        // meantime; in any other case the part is removed and the result is false.
        if (copiedToPart && QFileInfo(part).size() > 0 && !QFileInfo::exists(target) && QFile::rename(part, target))
            return true;
        discard(part);
        return false;
    });
    FutureAwaiter pending(copied);
    const bool done = co_await pending;
    co_return done;
}
