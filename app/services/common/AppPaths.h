#pragma once

#include <QString>

// Well-known folders of the program. Paths are joined with QDir so they hold on every platform.
class AppPaths {
public:
    // Names the application so AppDataLocation is ".../Tavix Music" (no organisation folder).
    static void applyIdentity();

    // The application-support folder, created on demand.
    static QString appSupportDir();
    // A path inside the application-support folder; the folder itself is created.
    static QString appSupportFile(const QString& name);

    // The user's home by this platform's rule, from the environment (see homeOnWindows and
    // homeElsewhere); empty when there is none.
    static QString userHome();
    // Windows: USERPROFILE alone (trimmed).
    static QString homeOnWindows(const QString& userProfile);
    // Elsewhere: USERPROFILE when set, else HOME, else `fallback` (each trimmed).
    static QString homeElsewhere(const QString& userProfile, const QString& home, const QString& fallback);

    // The folder of the running program.
    static QString programDir();
    // The folder of the app library and what ships with it: "data" in `programDir`.
    static QString dataDir(const QString& programDir);
    static QString dataDir() { return dataDir(programDir()); }
};
