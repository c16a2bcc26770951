#pragma once

#include <QString>

// Well-known folders of the program. Paths are joined with QDir so they hold on every platform.
class AppPaths {
public:
    // Names the application so AppDataLocation is ".../Tavix Music" (no organisation folder).
    static void applyIdentity();

    // The application-support folder, created on demand. On Linux it is its owner's alone: the
    // first use in a run leaves the folder 0700 and what is in it 0600 (folders 0700), also
    // when an older run left it open to others.
    static QString appSupportDir();
    // A path inside the application-support folder; the folder itself is created.
    static QString appSupportFile(const QString& name);

    // Linux: takes the group's and others' rights off a file or a folder (a link is left alone),
    // and off everything under a folder when `inside` is set. Windows: nothing (the folder's
    // access is the profile's).
    static void keepPrivate(const QString& path, bool inside = false);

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
