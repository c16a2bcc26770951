// Makes the home in HOME (and its XDG folders, as the caller sets them) the home of a returning
// user: the first-run guide done and this version's notes seen, so the next start is a second
// start. bench/startup calls it between a first and a second start; bench/playback_cpu also
// names the visual quality (low, balanced, high) and the visualizer (on, off) to start with.
//
//     bench_returning_home [QUALITY [on|off]]
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "models/settings/PerfQuality.h"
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
        if (argc > 1) {
            const char* qualities[] = {"low", "balanced", "high"};
            bool known = false;
            for (int q = 0; q < 3; ++q) {
                if (std::strcmp(argv[1], qualities[q]) == 0) {
                    prefs.set(PrefKeys::perfQuality, qint64(q));
                    known = true;
                }
            }
            if (!known) {
                std::fprintf(stderr, "returning_home: no quality \"%s\" (low, balanced, high)\n", argv[1]);
                return 2;
            }
        }
        if (argc > 2)
            prefs.set(PrefKeys::visualizerOn, std::strcmp(argv[2], "off") != 0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "returning_home: %s\n", error.what());
        return 1;
    }
    return 0;
}
