/*
 * Returns the version string exactly as ProgramVersion::current() reports it.
 */
#include "app/start/AppVersion.h"

#include "services/updates/ProgramVersion.h"

QString appVersion()
{
    return ProgramVersion::current();
}
