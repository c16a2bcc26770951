#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/updates/InstallerDownload.h"
#include "services/updates/UpdateInfo.h"
#include "services/updates/UpdateNetwork.h"
#include "services/updates/VersionCheck.h"

class PreferencesStore;
class WindowChannel;

// The update check once per start: ask the hosted service, offer a newer version, and on
// "Update" either hand over to a freshly downloaded and checked installer (an installation made
// by the setup program) or open the download address in the browser. Static operations; the
// one stored value is the version the user chose to skip.
class UpdateService {
public:
    // What the check and the installer hand-off reach outside the program; tests pass their own.
    struct Hooks {
        std::function<QString()> programFolder;                                          // the running program's folder
        std::function<bool(const QString& program, const QStringList& arguments)> start; // detached
        std::function<void()> quit;                                                      // ends the program
        UpdateNetwork network;                                                           // the check and the download
        PreferencesStore* store = nullptr;                                               // the skipped version
        QString version;                                                                 // the running program's
    };
    // The program's own: its folder, a detached start, the quit through the host's window, the
    // given client and store, the build's version.
    static Hooks defaultHooks(WindowChannel& channel, UpdateNetwork network, PreferencesStore& store);

    static QCoro::Task<std::optional<UpdateInfo>> fetch(
        UpdateNetwork network, QString programVersion, int limitMs = VersionCheck::requestMs);
    // The whole check on start, with the context of the root page stack (none once the view is
    // gone). Never fails and never shows an error.
    static QCoro::Task<> checkOnStartup(QPointer<QWidget> stackContext, Hooks hooks);
    static int compareVersions(const QString& a, const QString& b);

    // The steps of the check, reachable for tests.
    // The offer dialog and the chosen action.
    static QCoro::Task<> prompt(QPointer<QWidget> context, UpdateInfo info, Hooks hooks,
        InstallerDownload::Limits limits = InstallerDownload::Limits());
    // True when the setup program's uninstaller lies beside the running program.
    static bool installedWithSetup(const Hooks& hooks);
    // Download, check, start the installer silently and quit; "upd_failed" on any failure.
    static QCoro::Task<> downloadAndInstall(QPointer<QWidget> context, UpdateInfo info, Hooks hooks,
        InstallerDownload::Limits limits = InstallerDownload::Limits());
};
