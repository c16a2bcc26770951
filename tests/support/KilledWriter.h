#pragma once

#include <functional>

namespace tavix::test {

// Runs `write` in a forked child that reports each completed write (its number) through a
// pipe. The parent reads `acksBeforeKill` reports, waits `extraMicros` more and kills the child
// with SIGKILL, then drains the reports that were already sent. Answers the last write the
// child reported done (-1 for none), or -2 when the child died some other way.
// `write(n)` performs write number n (counting on from `firstWrite`) and returns when it is done.
int runKilledWriter(int firstWrite, int acksBeforeKill, int extraMicros, const std::function<void(int)>& write);

} // namespace tavix::test
