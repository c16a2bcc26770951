#pragma once

#include <QString>

// The platform word the hosted service knows this build by (crash reports, the feedback
// signature, the version check).
inline QString platformName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}
