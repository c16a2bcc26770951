/*
 * Reads the local time from a process-wide function when one is installed, otherwise from the
 * system clock.
 */
#include "screens/home/HomeClock.h"

namespace {
std::function<QDateTime()>& installedClock()
{
    // Empty until set() installs a function; setting an empty function goes back to the system
    // clock.
    static std::function<QDateTime()> c;
    return c;
}
} // namespace

QDateTime HomeClock::now()
{
    return installedClock() ? installedClock()() : QDateTime::currentDateTime();
}

void HomeClock::set(std::function<QDateTime()> c)
{
    installedClock() = std::move(c);
}
