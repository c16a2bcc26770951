#pragma once

#include <QString>

// The program's version as the build stamps it.
QString appVersion();
