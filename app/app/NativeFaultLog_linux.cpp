/*
 * On this platform, installing and removing the native fault log both do nothing.
 */
#include "app/NativeFaultLog.h"

void NativeFaultLog::install(const QString&)
{}

void NativeFaultLog::uninstall()
{}
