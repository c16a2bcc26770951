/*
 * Keeps the window's size in one small text file. read() hands at most the first 63 bytes to
 * parseWindowState. save() formats the size and swaps a complete new file in over the old one, so
 * a reader sees either the old text or the new, never part of one.
 */
#include "WindowStateFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

QString WindowStateFile::path()
{
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                            .filePath(QStringLiteral("Tavix Music"));
    // Creates the folder on every call, so save() works on a first run; if this fails, the later
    // open or mkstemp fails instead.
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("window_state.txt"));
}

std::optional<tavix::host::Size> WindowStateFile::read()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(63);
    if (head.isEmpty())
        return std::nullopt;
    return tavix::host::parseWindowState(std::string_view(head.constData(), static_cast<size_t>(head.size())));
}

namespace {

// Writes the whole file under a unique temporary name beside it and renames it over the old
// one only once every byte is on the disk: a full disk leaves the old size.
bool replaceWhole(const QByteArray& path, const std::string& text)
{
    QByteArray temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    // Close runs even when writing already failed, so the descriptor is always released, and a
    // failed close also cancels the rename.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.constData(), path.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace

void WindowStateFile::save(tavix::host::Size size)
{
    const std::string text = tavix::host::formatWindowState(size);
    if (text.empty())
        return;
    replaceWhole(QFile::encodeName(path()), text);
}
