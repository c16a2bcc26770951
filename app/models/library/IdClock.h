#pragma once

#include <QtGlobal>

// A strictly increasing clock for ids made from the time ("pl_", "profile_", "local_"): two
// ids asked for in the same tick still differ, and a clock stepped back never repeats one.
class IdClock {
public:
    static qint64 nextMicros();
    static qint64 nextMillis();
};
