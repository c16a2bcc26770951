#pragma once

#include <QString>
#include <QStringList>

// The regions the profile offers: the 249 assigned two-letter codes and "XK", alphabetically.
namespace Regions {

const QStringList& codes();
// The flag of a code: each letter upper-cased becomes its regional indicator symbol
// ("DE" -> the German flag); an empty code gives the globe.
QString flag(const QString& code);

} // namespace Regions
