/*
 * Returns the version string that the build defines as TAVIX_VERSION.
 */
#include "app/AppVersion.h"

QString appVersion()
{
    return QStringLiteral(TAVIX_VERSION);
}
