/*
 * Windows side of AppPaths: the home folder comes from USERPROFILE, and keepPrivate does nothing
 * here.
 */
#include "services/common/AppPaths.h"

QString AppPaths::userHome()
{
    return homeOnWindows(qEnvironmentVariable("USERPROFILE"));
}

void AppPaths::keepPrivate(const QString&, bool)
{}
