/*
 * Runs each writer that replaces a whole file against a disk that takes no bytes. The writers are
 * WholeFile::write, a QSaveFile finished by WholeFile::commit, MediaThumbnail::write and
 * AccountExportFile::write. For each one, the test seeds old content and calls the writer inside a
 * FullDisk scope. It then checks three things: a reported failure, the old bytes unchanged, and
 * only the target file in the folder. Once the scope ends the same writer must succeed, and its
 * file is removed before the next writer runs.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <gtest/gtest.h>

#include "models/json/OrderedJson.h"
#include "services/accounts/AccountExportFile.h"
#include "services/common/WholeFile.h"
#include "services/desktop/MediaThumbnail.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

using tavix::test::FullDisk;
using tavix::test::TempHomeTest;

namespace {

// A missing or unreadable file yields a marker text instead of empty bytes, so it cannot match the
// seeded content.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure as well as a failed open.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class WholeFileTest : public TempHomeTest {};

// Every writer of a whole file, on a disk that takes no more bytes: it says it failed, the old
// content is still there in full, and no temporary file is left beside it.
TEST_F(WholeFileTest, AFullDiskLeavesEveryWholeFileAsItWas)
{
    // The writers share one folder. `file` is the name each one writes there, so the leftover
    // check can compare the listing with exactly that name.
    struct Writer {
        const char* name;
        QString file;
        // Writes the new content; false when it reported a failure.
        std::function<bool(const QString& path)> write;
    };
    const QString folder = homeFile(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray fresh = QByteArray("new content ").repeated(20);
    const Writer writers[] = {
        {"whole file", QStringLiteral("state.json"),
            [&](const QString& path) { return WholeFile::write(path, fresh); }},
        {"filled save file", QStringLiteral("filled.txt"),
            [&](const QString& path) {
                QSaveFile file(path);
                return file.open(QIODevice::WriteOnly) && file.write(fresh) == fresh.size() && WholeFile::commit(file);
            }},
        {"media thumbnail", MediaThumbnail::prefix + QStringLiteral("1.png"),
            [&](const QString& path) { return MediaThumbnail::write(path, fresh); }},
        {"account export", AccountExportFile::fileName(1700000000000),
            [&](const QString&) {
                // AccountExportFile::write reports failure by throwing, so any std::exception
                // becomes false. It ignores the path and names its own file from the time value,
                // which is why the entry's file name is built with the same value.
                try {
                    AccountExportFile::write(OrderedJson::object({{QStringLiteral("songs"), QString::fromUtf8(fresh)}}),
                        folder, 1700000000000);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            }},
    };
    for (const Writer& writer : writers) {
        const QString path = QDir(folder).filePath(writer.file);
        const QByteArray old = QByteArray("old ") + writer.name;
        ASSERT_TRUE(writeFile(path, old)) << writer.name;
        bool wrote = true;
        {
            // The full disk lasts only for this block, so the second write below runs with room
            // again.
            const FullDisk full(0);
            wrote = writer.write(path);
        }
        EXPECT_FALSE(wrote) << writer.name;
        EXPECT_EQ(contentOf(path), old) << writer.name;
        // The listing must hold just the target, so a temporary file left next to it fails the
        // check.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList(writer.file)) << writer.name;
        // With room again the same writer replaces the content.
        EXPECT_TRUE(writer.write(path)) << writer.name;
        EXPECT_NE(contentOf(path), old) << writer.name;
        // Removing the file keeps the next writer's listing check limited to its own file.
        QFile::remove(path);
    }
}
