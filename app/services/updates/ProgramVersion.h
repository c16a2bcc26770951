#pragma once

#include <QString>
#include <optional>

// The version of the running program as the hosted service and the release notes know it: the
// build's version up to its first "+" ("1.4.0+12" gives "1.4.0").
class ProgramVersion {
public:
    static QString current();
    // The part of a product version before its first "+".
    static QString fromProduct(const QString& product);
    // Tests run as another version; none goes back to the build's.
    static void setForTesting(std::optional<QString> product);
};
