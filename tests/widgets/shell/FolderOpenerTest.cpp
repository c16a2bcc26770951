/*
 * Checks FolderOpener::open by putting a fake xdg-open first on PATH inside a temporary home. The
 * script records its argument count and first argument in a file, and the tests wait for that file
 * and parse it.
 */
#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/shell/FolderOpener.h"

using tavix::test::spinUntil;

namespace {

class FolderOpenerTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        savedPath = qgetenv("PATH");
        bin = homeFile(QStringLiteral("bin"));
        record = homeFile(QStringLiteral("opened.txt"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes to a .part file and then renames it, so the record appears whole and
        // spinUntil never reads a half-written line.
        script.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record.toUtf8() + ".part\"\nmv \""
            + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The bin directory is prepended so the fake shadows any real xdg-open; TearDown puts the
        // saved value back.
        qputenv("PATH", bin.toUtf8() + ":" + savedPath);
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        TempHomeTest::TearDown();
    }

    QString recorded() const
    {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QByteArray savedPath;
    QString bin;
    QString record;
};

TEST_F(FolderOpenerTest, StartsTheBrowserWithTheFolderUrlAsItsOneArgument)
{
    // A folder named like an option, with blanks, that does not exist: still one plain URL.
    const QString folder = homeFile(QStringLiteral("-x My Music"));
    EXPECT_TRUE(FolderOpener::open(folder));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(record); }));
    const QString got = recorded();
    ASSERT_TRUE(got.startsWith(QStringLiteral("1|file:///"))) << got.toStdString();
    // mid(2) drops the "1|" count prefix, which leaves the URL to turn back into the local path.
    EXPECT_EQ(QUrl(got.mid(2)).toLocalFile(), folder);
}

TEST_F(FolderOpenerTest, AnswersFalseWhenTheBrowserCannotStart)
{
    // PATH now names only a missing directory, so no xdg-open can be found to start.
    qputenv("PATH", bin.toUtf8() + "/nowhere");
    EXPECT_FALSE(FolderOpener::open(homePath()));
}

} // namespace
