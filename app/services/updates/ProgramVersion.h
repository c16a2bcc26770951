#pragma once

#include <QString>

// The version of the running program as the hosted service and the release notes know it: the
// product version up to its first "+" ("1.4.0+12" gives "1.4.0"). On Windows the product version
// is the one in the program's version resource (empty when it has none); elsewhere the build's.
// Whoever compares against it is handed it, so a test runs as any version it likes.
class ProgramVersion {
public:
    static QString current();
    // The part of a product version before its first "+".
    static QString fromProduct(const QString& product);
};
