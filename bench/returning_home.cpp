// Makes the home in HOME (and its XDG folders, as the caller sets them) the home of a returning
// user: the first-run guide done and this version's notes seen, so the next start is a second
// start. bench/startup calls it between a first and a second start.
#include <QCoreApplication>
#include <cstdio>

#include "screens/onboarding/Onboarding.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/common/AppPaths.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/ProgramVersion.h"
#include "services/store/PrefKeys.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AppPaths::applyIdentity();
    try {
        PreferencesStore prefs(PreferencesStore::defaultFilePath());
        prefs.set(PrefKeys::onboardingDone, true);
        prefs.set(PrefKeys::lastSeenVersion, ProgramVersion::current());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "returning_home: %s\n", error.what());
        return 1;
    }
    return 0;
}
