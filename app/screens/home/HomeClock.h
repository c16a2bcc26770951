#pragma once

#include <QDateTime>
#include <functional>

// The local time the Home page and the listening summary read (the greeting's hour, the
// current year); tests set their own.
class HomeClock {
public:
    static QDateTime now();
    static int hour() { return now().time().hour(); }
    static int year() { return now().date().year(); }
    // None restores the system clock.
    static void set(std::function<QDateTime()> clock);
};
