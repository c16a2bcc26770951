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

    // The user's home: USERPROFILE when set (Windows habit), else HOME.
    static QString userHome();

    // The folder of the running program.
    static QString programDir();
};
