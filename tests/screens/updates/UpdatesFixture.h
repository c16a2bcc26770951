#pragma once

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "fakes/FakeHostedService.h"
#include "screens/updates/UpdatePrompt.h"
#include "services/store/PrefKeys.h"
#include "services/store/StoredSetting.h"
#include "services/updates/InstallerDownload.h"
#include "services/updates/ProgramVersion.h"
#include "services/updates/ReleaseNotes.h"
#include "services/updates/VersionCheck.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"

namespace tavix::test {

// Takes the addresses the program hands to the browser.
class BrowserCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// A temporary home, the fake hosted service, a shown window and the browser caught; the program
// runs as version 1.4.0 in a folder of the test's own, and starting or quitting is recorded.
class UpdatesTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Downloads land in a temporary folder of the test's own.
        m_savedTmp = qgetenv("TMPDIR");
        QDir().mkpath(homeFile(QStringLiteral("tmp")));
        qputenv("TMPDIR", homeFile(QStringLiteral("tmp")).toUtf8());
        hosted = std::make_unique<FakeHostedService>();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
        programFolder = homeFile(QStringLiteral("program"));
        QDir().mkpath(programFolder);
        hooks = {
            [this] { return programFolder; },
            [this](const QString& program, const QStringList& arguments) {
                started.append(program);
                startArguments = arguments;
                return startSucceeds;
            },
            [this] { ++quits; },
            {},
            nullptr,
            ProgramVersion::fromProduct(QStringLiteral("1.4.0+7")),
        };
        readSkippedVersion();
    }

    // The skipped version as a new start reads it from the store.
    void readSkippedVersion()
    {
        skippedVersion = std::make_unique<StoredSetting<QString>>(homeStore(), PrefKeys::updateSkipVersion);
        hooks.skippedVersion = skippedVersion.get();
    }

    void TearDown() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        window.reset();
        hosted.reset();
        skippedVersion.reset();
        if (m_savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
        TempHomeTest::TearDown();
    }

    // Lays the setup program's uninstaller beside the program.
    void installWithSetup() { put(QDir(programFolder).filePath(QStringLiteral("unins000.exe"))); }
    static void put(const QString& path, const QByteArray& bytes = "x")
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QWidget* overlay() const { return Overlays::topContent(window.get()); }
    int overlays() const { return Overlays::count(window.get()); }
    QString message() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    // Presses the button of that object name in the top overlay.
    void choose(const QString& name)
    {
        QWidget* top = overlay();
        ASSERT_NE(top, nullptr);
        auto* button = top->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << qPrintable(name);
        button->click();
    }

    std::unique_ptr<FakeHostedService> hosted;
    std::unique_ptr<QWidget> window;
    BrowserCatcher browser;
    std::unique_ptr<StoredSetting<QString>> skippedVersion;
    UpdateService::Hooks hooks;
    QString programFolder;
    QStringList started;
    QStringList startArguments;
    bool startSucceeds = true;
    int quits = 0;

private:
    QByteArray m_savedTmp;
};

} // namespace tavix::test
