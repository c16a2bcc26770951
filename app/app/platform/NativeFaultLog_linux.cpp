/*
 * Both calls are empty on Linux, so no fault handler is set.
 */
#include "app/platform/NativeFaultLog.h"

void NativeFaultLog::install(const QString&)
{}

void NativeFaultLog::uninstall()
{}
