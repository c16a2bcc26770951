// The first-run dialog in the screen catalogue, one entry per step, and the start's notice about
// the preferences file.

#include <QLineEdit>
#include <QPushButton>

#include "screens/onboarding/OnboardingDialog.h"
#include "screens/onboarding/StoreNotice.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "services/library/DownloadService.h"
#include "widgets/kit/overlays/Overlays.h"
#include "catalog/ScreenCatalog.h"

namespace {

// Opens the first-run dialog over the window, with dismissal turned off, and returns an empty page
// under it. It then clicks the main button step times to reach that step, and the loop does
// nothing if no button named onboardingMain exists. For step 2 the server field is filled before
// any click, so the server step shows an address.
QWidget* openAtStep(ScreenContext& context, int step)
{
    auto* page = new QWidget(context.window);
    auto* dialog = new OnboardingDialog(context.settings(), context.service<DownloadService>());
    if (step == 2)
        dialog->serverField()->setText(QStringLiteral("http://192.168.1.20:8080"));
    // The dialog is shown on the window rather than inside the page, so the page stays a bare
    // backdrop.
    Overlays::dialog(context.window, dialog, {.dismissible = false});
    auto* main = dialog->findChild<QPushButton*>(QStringLiteral("onboardingMain"));
    for (int i = 0; i < step && main; ++i)
        main->click();
    return page;
}

const ScreenCatalog::Registration welcome(
    QStringLiteral("onboarding.welcome"), [](ScreenContext& context) { return openAtStep(context, 0); });
const ScreenCatalog::Registration folder(
    QStringLiteral("onboarding.folder"), [](ScreenContext& context) { return openAtStep(context, 1); });
const ScreenCatalog::Registration server(
    QStringLiteral("onboarding.server"), [](ScreenContext& context) { return openAtStep(context, 2); });
const ScreenCatalog::Registration done(
    QStringLiteral("onboarding.done"), [](ScreenContext& context) { return openAtStep(context, 3); });

// The word about the preferences file: moved aside, not writable now, a change refused later.
QWidget* storeNotice(ScreenContext& context, const StoreNoticeFacts& facts)
{
    // Only the notice dialog is drawn, opened over the window, and the returned page is an empty
    // backdrop under it.
    auto* page = new QWidget(context.window);
    Overlays::dialog(context.window, storeNoticeDialog(context.window, facts));
    return page;
}

const ScreenCatalog::Registration storeMoved(QStringLiteral("onboarding.storeMoved"), [](ScreenContext& context) {
    // The three entries pass different facts: a path with the flag off, an empty path with the
    // flag on, and the facts for a refusal during the run. Together they give the three notices
    // named above.
    return storeNotice(context,
        {QStringLiteral("/home/user/.local/share/Tavix Music/preferences.sqlite.broken-20261216-221500"), false});
});
const ScreenCatalog::Registration storeUnsaved(QStringLiteral("onboarding.storeUnsaved"), [](ScreenContext& context) {
    return storeNotice(context, {QString(), true});
});
const ScreenCatalog::Registration storeRefused(QStringLiteral("onboarding.storeRefused"),
    [](ScreenContext& context) { return storeNotice(context, StoreNoticeFacts::refusedInRun()); });

} // namespace
