/*
 * Runs the start-up update check and the offer that follows, leaving the fetch, the skip record
 * and the in-place decision to UpdateService. checkOnStartup awaits the offer and then prompt,
 * which shows UpdateDialog and acts on the returned choice. An Update choice leads either to
 * downloadAndInstall or to the browser. downloadAndInstall shows a progress dialog that cannot be
 * dismissed, fetches the installer, starts it and quits, or else reports failure in a message bar.
 * Context pointers are rechecked after awaits, since the view may be gone by then.
 */
#include "screens/updates/UpdatePrompt.h"

#include <QDesktopServices>
#include <QUrl>

#include "screens/updates/UpdateDialog.h"
#include "screens/updates/UpdateProgressDialog.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"
#include "services/locale/LocaleScope.h"
#include "services/net/HttpFetch.h"
#include "services/updates/InstallerDownload.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"

namespace {

void openInBrowser(const QString& address)
{
    const QUrl url(address);
    // Only addresses that HttpFetch accepts are opened; any other address is ignored without a
    // message.
    if (HttpFetch::isFetchable(url))
        QDesktopServices::openUrl(url);
}

} // namespace

QCoro::Task<> UpdatePrompt::checkOnStartup(QPointer<QWidget> stackContext, UpdateService::Hooks hooks)
{
    try {
        auto fetching = UpdateService::fetchOffer(hooks);
        const std::optional<UpdateInfo> info = co_await std::move(fetching);
        // No dialog appears when there is no offer, or when the root stack went away during the
        // fetch.
        if (!info || !stackContext)
            co_return;
        auto prompting = prompt(stackContext, *info, std::move(hooks));
        co_await std::move(prompting);
    } catch (...) {
        IgnoredError::note(
            std::current_exception(), "the check on start never shows an error; the next start tries again");
    }
}

QCoro::Task<> UpdatePrompt::prompt(
    QPointer<QWidget> context, UpdateInfo info, UpdateService::Hooks hooks, InstallerDownload::Limits limits)
{
    if (!context)
        co_return;
    // Taken before the dialog opens, so after the await it tells whether the page was left
    // meanwhile; the Update path stops if it was.
    PageGuard guard(context);
    const QString language = LocaleScope::codeOf(context);
    Completion closed = Overlays::dialog(context, new UpdateDialog(info, language, context));
    const QVariant choice = co_await closed;
    // A tap outside is treated like Later, and nothing is recorded.
    if (Overlays::dismissed(choice) || choice.toString() == UpdateDialog::laterChoice)
        co_return;
    if (choice.toString() == UpdateDialog::skipChoice) {
        UpdateService::skip(hooks, info.latest);
        co_return;
    }
    // An unknown choice string also ends here, as does a context or page that went away while the
    // dialog was open.
    if (choice.toString() != UpdateDialog::updateChoice || !context || !guard)
        co_return;
    if (UpdateService::installsInPlace(hooks, info)) {
        auto installing = downloadAndInstall(context, info, std::move(hooks), limits);
        co_await std::move(installing);
    } else {
        openInBrowser(info.url);
    }
}

QCoro::Task<> UpdatePrompt::downloadAndInstall(
    QPointer<QWidget> context, UpdateInfo info, UpdateService::Hooks hooks, InstallerDownload::Limits limits)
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
        // A missing start hook counts as a failure: the message bar shows and quit is never
        // called.
        started = hooks.start && hooks.start(installer, InstallerDownload::silentSwitches());
    } catch (const std::exception&) {
        started = false;
    }
    // Closed on both outcomes, before quitting or before showing the message.
    if (dialog)
        Overlays::close(dialog);
    if (started) {
        // quit follows only a successful start, so a failed start leaves the program running.
        if (hooks.quit)
            hooks.quit();
        co_return;
    }
    if (context)
        MessageBar::show(context, L::byCode(language, Texts::upd_failed));
}
