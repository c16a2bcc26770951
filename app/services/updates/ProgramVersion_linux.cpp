/*
 * Gives the build-time version text, cut at its first "+".
 */
#include "services/updates/ProgramVersion.h"

QString ProgramVersion::current()
{
    return fromProduct(QStringLiteral(TAVIX_VERSION));
}
