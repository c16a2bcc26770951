#include "services/common/FolderWriteCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

bool canWriteInFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // QTemporaryFile creates exclusively under a random name: nothing already there is opened.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tavix_write_test.XXXXXX")));
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    const bool written = probe.write("ok") == 2 && probe.flush();
    // Its close() keeps the handle open (a reopen finds the same file), and Windows deletes no
    // file that is open: its own remove() lets the handle go first.
    const bool removed = probe.remove();
    return written && removed;
}
