#include "screens/onboarding/Onboarding.h"

#include <QPointer>

#include "screens/onboarding/OnboardingDialog.h"
#include "services/common/IgnoredError.h"
#include "services/library/DownloadService.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "services/store/PrefKeys.h"

QCoro::Task<> showOnboardingIfFirstRun(
    QWidget* context, DownloadService* downloads, SettingsService settings, bool force)
{
    const PageGuard guard(context);
    try {
        PreferencesStore& prefs = settings.store();
        if (!force) {
            if (prefs.get(PrefKeys::onboardingDone))
                co_return;
            if (prefs.contains(PrefKeys::lastSeenVersion)) {
                prefs.set(PrefKeys::onboardingDone, true);
                co_return;
            }
        }
        if (!guard)
            co_return;
        auto* dialog = new OnboardingDialog(settings, downloads);
        Completion closed = Overlays::dialog(context, dialog, {.dismissible = false});
        co_await closed;
        // Skipped or finished; when the window went instead (the program is ending), the
        // store may be gone with it and the guide shows again at the next start.
        if (!guard.page())
            co_return;
        prefs.set(PrefKeys::onboardingDone, true);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the application goes on without the dialog");
    }
}
