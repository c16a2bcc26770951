/*
 * Checks neededLibraries, which lists the library names recorded in an ELF file, against the fake
 * app binary built with the tests. The first test expects known names, each once and without a
 * folder. The second feeds it damaged copies of that binary: a wrong class, a zeroed program
 * header count and truncation at many lengths. It also tries empty, text and missing files, and
 * demands either no names or exactly the whole file's list.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <elf.h>

#include "LibraryNeeds.h"

namespace {

QByteArray contentsOf(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes into the temporary folder and returns the path in the file system's encoding,
// the form neededLibraries takes.
std::string written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return QFile::encodeName(path).toStdString();
}

bool names(const std::vector<std::string>& found, const std::string& name)
{
    return std::find(found.begin(), found.end(), name) != found.end();
}

} // namespace

TEST(LibraryNeeds, TheLibrariesNamedInALibraryAreReadFromItsFile)
{
    const std::vector<std::string> found = neededLibraries(TAVIX_FAKE_APP);
    for (const char* name : {"libQt6Widgets.so.6", "libQt6Network.so.6", "libc.so.6"})
        EXPECT_TRUE(names(found, name)) << name;
    // Each once, as the loader is asked for it.
    for (const std::string& name : found) {
        EXPECT_EQ(std::count(found.begin(), found.end(), name), 1) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
    }
}

TEST(LibraryNeeds, AFileThatIsNoWholeLibraryOfThisMachineNamesNothing)
{
    const QByteArray library = contentsOf(TAVIX_FAKE_APP);
    // Large enough that treating the start as an Elf64_Ehdr stays in bounds and the cuts below
    // cover many lengths.
    ASSERT_GT(library.size(), 4096);
    const std::vector<std::string> whole = neededLibraries(TAVIX_FAKE_APP);
    QTemporaryDir dir;

    QByteArray otherClass = library;
    otherClass[EI_CLASS] = ELFCLASS32;
    QByteArray noHeaders = library;
    reinterpret_cast<Elf64_Ehdr*>(noHeaders.data())->e_phnum = 0;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", "libQt6Widgets.so.6\n"},
        {"32-bit class", otherClass},
        {"no program headers", noHeaders},
        {"only the file header", library.left(sizeof(Elf64_Ehdr))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(neededLibraries(written(dir, QString::fromUtf8(c.what), c.bytes)).empty()) << c.what;
    EXPECT_TRUE(neededLibraries(QFile::encodeName(dir.filePath(QStringLiteral("missing"))).toStdString()).empty());

    // Cut anywhere, the file names what the whole one names or nothing, never a piece of it.
    for (qsizetype size = 0; size < library.size(); size += library.size() / 97 + 1) {
        // Steps of size / 97 + 1 give about 98 cuts; for a 200000-byte file the step is 2062. The
        // same file name is reused, each write replacing the last.
        const std::vector<std::string> found = neededLibraries(written(dir, QStringLiteral("cut"), library.left(size)));
        EXPECT_TRUE(found.empty() || found == whole) << size;
    }
}
