/*
 * Walks a flat process snapshot breadth-first from `self`. For each dequeued parent it rescans the
 * whole snapshot for its children. The start-time map lets it reject a child that is older than
 * the process now holding its parent's id.
 */
#include "host/core/desktop/DescendantWalk.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace tavix::host {

std::vector<int64_t> descendantTargets(int64_t self, const std::vector<ProcessEntry>& snapshot)
{
    std::vector<int64_t> targets;
    std::unordered_set<int64_t> taken;
    // When a pid appears twice in the snapshot, emplace keeps its first entry.
    std::unordered_map<int64_t, int64_t> startTimes;
    for (const ProcessEntry& e : snapshot)
        startTimes.emplace(e.pid, e.startTime);
    const auto bornBefore = [&](const ProcessEntry& child) {
        const auto parent = startTimes.find(child.parentPid);
        // A child is rejected only when both start times are known and nonzero. A child started at
        // 100 under a parent started at 200 is skipped.
        return child.startTime != 0 && parent != startTimes.end() && parent->second != 0
            && child.startTime < parent->second;
    };
    std::deque<int64_t> queue{self};
    while (!queue.empty()) {
        const int64_t parent = queue.front();
        queue.pop_front();
        for (const ProcessEntry& e : snapshot) {
            // Excluding `self` and ids already taken keeps a parent-id cycle from adding a process
            // twice or looping.
            if (e.parentPid != parent || e.pid == e.parentPid || e.pid == self || taken.contains(e.pid)
                || bornBefore(e))
                continue;
            taken.insert(e.pid);
            targets.push_back(e.pid);
            queue.push_back(e.pid);
        }
    }
    return targets;
}

} // namespace tavix::host
