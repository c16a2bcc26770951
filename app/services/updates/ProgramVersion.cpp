/*
 * Cuts a product version at its first "+", dropping build metadata.
 */
#include "services/updates/ProgramVersion.h"

QString ProgramVersion::fromProduct(const QString& product)
{
    const qsizetype plus = product.indexOf(QLatin1Char('+'));
    return plus < 0 ? product : product.left(plus);
}
