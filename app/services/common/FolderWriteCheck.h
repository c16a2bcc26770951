#pragma once

#include <QString>

// Creates a file of a fresh random name starting ".tavix_write_test" in `folder` (never
// opening an existing one, so a planted link is not followed), writes "ok", flushes and
// removes it. False on any failure; the file never stays behind.
bool canWriteInFolder(const QString& folder);
