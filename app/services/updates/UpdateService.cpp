/*
 * Connects the update check to the running program and applies the user's choice to skip a
 * version. defaultHooks gathers the program folder, a detached starter, a quit routine, the shared
 * client, the skip setting and the version. fetchOffer runs the version check and hides an offer
 * whose version equals the skipped one. installsInPlace chooses between running a downloaded
 * installer and opening the address.
 */
#include "services/updates/UpdateService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "services/desktop/HandOff.h"
#include "services/desktop/WindowChannel.h"
#include "services/store/StoredSetting.h"
#include "services/updates/ProgramVersion.h"

UpdateService::Hooks UpdateService::defaultHooks(
    WindowChannel& channel, UpdateNetwork network, StoredSetting<QString>& skippedVersion)
{
    // The quit holds the channel through QPointer, so a hook that outlives the window falls back
    // to a queued application quit. Queuing lets the caller return before the event loop stops.
    return {
        [] { return QCoreApplication::applicationDirPath(); },
        // Handed to the desktop: the installer must outlive the program it replaces.
        [](const QString& program, const QStringList& arguments) { return HandOff::start(program, arguments); },
        [channel = QPointer<WindowChannel>(&channel)] {
            // The window's quit: the host tears down and pending writes finish.
            if (channel && channel->isConnected())
                channel->post(tavix::window::Quit{});
            else
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        std::move(network),
        &skippedVersion,
        ProgramVersion::current(),
    };
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::fetch(UpdateNetwork network, QString programVersion, int limitMs)
{
    return VersionCheck::fetch(std::move(network), std::move(programVersion), limitMs);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::fetchOffer(Hooks hooks)
{
    auto fetching = fetch(hooks.network, hooks.version);
    std::optional<UpdateInfo> info = co_await std::move(fetching);
    // Only an exact text match is hidden, so skipping "1.4.0" still shows "1.4.1".
    if (info && hooks.skippedVersion->value() == info->latest)
        co_return std::nullopt;
    co_return info;
}

int UpdateService::compareVersions(const QString& a, const QString& b)
{
    return VersionCheck::compareVersions(a, b);
}

bool UpdateService::installedWithSetup(const Hooks& hooks)
{
    const QString folder = hooks.programFolder ? hooks.programFolder() : QString();
    // An unset folder hook or an empty folder counts as not installed by the setup program.
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("unins000.exe"))).isFile();
}

bool UpdateService::installsInPlace(const Hooks& hooks, const UpdateInfo& info)
{
    // The address must end in ".exe", in any case, so a download page is still opened in a browser
    // on a setup install.
    return installedWithSetup(hooks) && info.url.toLower().endsWith(QLatin1String(".exe"));
}

void UpdateService::skip(const Hooks& hooks, const QString& version)
{
    hooks.skippedVersion->write(version);
}
