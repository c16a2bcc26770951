#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "services/updates/InstallerDownload.h"
#include "services/updates/UpdateInfo.h"
#include "services/updates/UpdateService.h"

// The update check once per start as the user meets it: offer a newer version, and on "Update"
// either hand over to a freshly downloaded and checked installer (an installation made by the
// setup program) or open the download address in the browser.
class UpdatePrompt {
public:
    // The whole check on start, with the context of the root page stack (none once the view is
    // gone). Never fails and never shows an error.
    static QCoro::Task<> checkOnStartup(QPointer<QWidget> stackContext, UpdateService::Hooks hooks);

    // The steps of the check, reachable for tests.
    // The offer dialog and the chosen action.
    static QCoro::Task<> prompt(QPointer<QWidget> context, UpdateInfo info, UpdateService::Hooks hooks,
        InstallerDownload::Limits limits = InstallerDownload::Limits());
    // Download, check, start the installer silently and quit; "upd_failed" on any failure.
    static QCoro::Task<> downloadAndInstall(QPointer<QWidget> context, UpdateInfo info, UpdateService::Hooks hooks,
        InstallerDownload::Limits limits = InstallerDownload::Limits());
};
