#pragma once

#include <QString>

// The program's version (ProgramVersion::current).
QString appVersion();
