/*
 * Linux build of the platform word.
 */
#include "services/common/PlatformName.h"

QString platformName()
{
    return QStringLiteral("linux");
}
