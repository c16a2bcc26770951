/*
 * On Windows the executable's file name is the given name plus ".exe".
 */
#include "services/SpotdlRunner.h"

QString SpotdlRunner::executableName(const QString& name)
{
    return name + QStringLiteral(".exe");
}
