#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include "services/library/DownloadService.h"
#include "services/library/SyncChain.h"
#include "services/store/SettingsService.h"
#include "support/Await.h"
#include "support/TempHome.h"

namespace tavix::test {

// A temporary home with a chosen music folder and a clean process-wide download state.
class MusicFolderTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        music = homeFile(QStringLiteral("Library"));
        settings.setMusicDirectory(music);
    }
    void TearDown() override
    {
        // A scan a test leaves running reads the library when its walk ends: it ends here,
        // while the test's store is still there.
        if (chain.hasChain())
            await(chain.waitUntilEnded(chain.lastQueued()));
        TempHomeTest::TearDown();
    }

    // Writes bytes to the path, making its folders.
    static QString put(const QString& path, const QByteArray& bytes = "audio")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString inMusic(const QString& relative) const { return QDir(music).filePath(relative); }
    QStringList storedPaths() const
    {
        QStringList paths;
        for (const LocalSong& s : settings.records().getRawLocalSongs())
            paths.append(s.path);
        return paths;
    }

    SettingsService settings{homeSettings()};
    QString music;
    SyncChain chain;
};

} // namespace tavix::test
