/*
 * Holds the update check's pieces: the default hooks that reach outside the program, the version
 * fetch, the offer flow and the installer download. checkOnStartup fetches the offer, drops it
 * when it equals the version stored as skipped, then runs prompt. prompt shows UpdateDialog and
 * maps its choice to doing nothing, storing a skipped version, a silent install, or opening the
 * browser. downloadAndInstall fetches the installer with its sha256 while an undismissable dialog
 * shows progress, starts it through the start hook and calls quit, or else shows the failure bar.
 */
#include "screens/updates/UpdateService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "screens/updates/UpdateDialog.h"
#include "screens/updates/UpdateProgressDialog.h"
#include "services/desktop/HandOff.h"
#include "services/desktop/WindowChannel.h"
#include "services/locale/L.h"
#include "services/locale/LocaleScope.h"
#include "services/net/HttpFetch.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/InstallerDownload.h"
#include "services/updates/ProgramVersion.h"
#include "services/updates/VersionCheck.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "services/store/PrefKeys.h"

namespace {

void openInBrowser(const QString& address)
{
    const QUrl url(address);
    // Only fetchable addresses are opened; any other address is dropped without a message.
    if (HttpFetch::isFetchable(url))
        QDesktopServices::openUrl(url);
}

} // namespace

UpdateService::Hooks UpdateService::defaultHooks(WindowChannel& channel, UpdateNetwork network, PreferencesStore& store)
{
    // The values follow the order of the Hooks fields: folder, start, quit, network, store,
    // version.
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
        &store,
        ProgramVersion::current(),
    };
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::fetch(UpdateNetwork network, QString programVersion, int limitMs)
{
    return VersionCheck::fetch(std::move(network), std::move(programVersion), limitMs);
}

int UpdateService::compareVersions(const QString& a, const QString& b)
{
    return VersionCheck::compareVersions(a, b);
}

QCoro::Task<> UpdateService::checkOnStartup(QPointer<QWidget> stackContext, Hooks hooks)
{
    try {
        auto fetching = fetch(hooks.network, hooks.version);
        const std::optional<UpdateInfo> info = co_await std::move(fetching);
        if (!info)
            co_return;
        // Only exact equality with the stored value is checked, so a skipped version stays hidden
        // while any other offer still shows; with nothing stored, the comparison is false.
        if (hooks.store->find(PrefKeys::updateSkipVersion) == info->latest)
            co_return;
        // Checked only after the await, because the view may have gone during the fetch.
        if (!stackContext)
            co_return;
        auto prompting = prompt(stackContext, *info, std::move(hooks));
        co_await std::move(prompting);
    } catch (...) {
        // The check on start never shows an error; the next start tries again.
    }
}

QCoro::Task<> UpdateService::prompt(
    QPointer<QWidget> context, UpdateInfo info, Hooks hooks, InstallerDownload::Limits limits)
{
    if (!context)
        co_return;
    // Taken before the dialog opens, so after the await it reports whether the page was left
    // meanwhile.
    PageGuard guard(context);
    const QString language = LocaleScope::codeOf(context);
    Completion closed = Overlays::dialog(context, new UpdateDialog(info, language, context));
    const QVariant choice = co_await closed;
    // A tap outside counts as Later, and nothing is stored.
    if (Overlays::dismissed(choice) || choice.toString() == UpdateDialog::laterChoice)
        co_return;
    if (choice.toString() == UpdateDialog::skipChoice) {
        // Overwrites any earlier value, so only the most recent skip is remembered.
        hooks.store->set(PrefKeys::updateSkipVersion, info.latest);
        co_return;
    }
    if (choice.toString() != UpdateDialog::updateChoice || !context || !guard)
        co_return;
    // Both conditions must hold: an installation made by setup, and an address ending in .exe in
    // any case. For example, "Setup.EXE" qualifies, while a .zip address opens in the browser.
    if (installedWithSetup(hooks) && info.url.toLower().endsWith(QLatin1String(".exe"))) {
        auto installing = downloadAndInstall(context, info, std::move(hooks), limits);
        co_await std::move(installing);
    } else {
        openInBrowser(info.url);
    }
}

bool UpdateService::installedWithSetup(const Hooks& hooks)
{
    // A missing hook gives an empty folder, which counts as not installed with setup.
    const QString folder = hooks.programFolder ? hooks.programFolder() : QString();
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("unins000.exe"))).isFile();
}

QCoro::Task<> UpdateService::downloadAndInstall(
    QPointer<QWidget> context, UpdateInfo info, Hooks hooks, InstallerDownload::Limits limits)
{
    if (!context)
        co_return;
    const QString language = LocaleScope::codeOf(context);
    QPointer<UpdateProgressDialog> dialog = new UpdateProgressDialog(language, context);
    // A download cannot be dismissed; it ends by itself (a stall fails it after the idle limit).
    Overlays::dialog(context, dialog, {.dismissible = false});
    bool started = false;
    try {
        auto fetching = InstallerDownload::fetch(
            hooks.network, QUrl(info.url), info.latest, info.sha256,
            [dialog](std::optional<double> fraction) {
                if (dialog)
                    dialog->setFraction(fraction);
            },
            limits);
        const QString installer = co_await std::move(fetching);
        // Without a start hook the result is false, which leads to the failure message rather than
        // quit.
        started = hooks.start && hooks.start(installer, InstallerDownload::silentSwitches());
    } catch (const std::exception&) {
        started = false;
    }
    // Closed on both paths, before quitting or before showing the message.
    if (dialog)
        Overlays::close(dialog);
    if (started) {
        // quit runs only after the installer has started; a failed start leaves the program
        // running.
        if (hooks.quit)
            hooks.quit();
        co_return;
    }
    if (context)
        MessageBar::show(context, L::byCode(language, Texts::upd_failed));
}
