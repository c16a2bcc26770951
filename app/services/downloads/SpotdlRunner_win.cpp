#include "services/downloads/SpotdlRunner.h"

QString SpotdlRunner::executableName(const QString& name)
{
    return name + QStringLiteral(".exe");
}
