#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "services/updates/UpdateInfo.h"
#include "services/updates/UpdateNetwork.h"
#include "services/updates/VersionCheck.h"

template <typename T>
class StoredSetting;
class WindowChannel;

// The update check's logic without its screens: ask the hosted service for a newer version,
// tell whether the program was installed by the setup program, and keep the version the user
// chose to skip in the setting the hooks hand in. UpdatePrompt shows the offer and runs the
// chosen action.
class UpdateService {
public:
    // What the check and the installer hand-off reach outside the program; tests pass their own.
    struct Hooks {
        std::function<QString()> programFolder;                                          // the running program's folder
        std::function<bool(const QString& program, const QStringList& arguments)> start; // detached
        std::function<void()> quit;                                                      // ends the program
        UpdateNetwork network;                                                           // the check and the download
        StoredSetting<QString>* skippedVersion = nullptr;                                // the user chose to skip
        QString version;                                                                 // the running program's
    };
    // The program's own: its folder, a detached start, the quit through the host's window, the
    // given client and skipped version, the build's version.
    static Hooks defaultHooks(WindowChannel& channel, UpdateNetwork network, StoredSetting<QString>& skippedVersion);

    static QCoro::Task<std::optional<UpdateInfo>> fetch(
        UpdateNetwork network, QString programVersion, int limitMs = VersionCheck::requestMs);
    // The offer worth showing: a newer version the user has not chosen to skip.
    static QCoro::Task<std::optional<UpdateInfo>> fetchOffer(Hooks hooks);
    static int compareVersions(const QString& a, const QString& b);

    // True when the setup program's uninstaller lies beside the running program.
    static bool installedWithSetup(const Hooks& hooks);
    // Whether to hand over to a downloaded installer rather than open the address in a browser.
    static bool installsInPlace(const Hooks& hooks, const UpdateInfo& info);
    static void skip(const Hooks& hooks, const QString& version);
};
