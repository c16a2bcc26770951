#pragma once

#include <QString>

// The platform word the hosted service knows this build by (crash reports, the feedback
// signature, the version check): "linux" or "windows".
QString platformName();
