#pragma once

#include <cstdint>
#include <vector>

namespace tavix::host {

// One process of a snapshot of the system's processes.
struct ProcessEntry {
    int64_t pid = 0;
    int64_t parentPid = 0;
    // When the process was created, in any steady unit; 0 when unknown.
    int64_t startTime = 0;
};

// The processes that descend from `self`, breadth-first (children first, then grandchildren),
// each at most once: a process that is its own parent, `self` itself and any id seen before are
// never taken, so stale parent ids that form a cycle end the walk. Where both start times are
// known, a process created before its recorded parent is not its child: that parent ended and
// its id was reused.
std::vector<int64_t> descendantTargets(int64_t self, const std::vector<ProcessEntry>& snapshot);

} // namespace tavix::host
