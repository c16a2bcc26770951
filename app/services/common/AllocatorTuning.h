#pragma once

// How the C library's allocator hands memory back. Cover pictures and tags of several MiB are
// read on short-lived worker threads; left to itself, glibc raises its threshold for mapping
// large blocks to the size of the last one freed, so later blocks of that size come from the
// workers' heaps, which keep the pages after the block is freed: the resident set grows by
// every large cover read and stays there. A fixed threshold gives every large block its own
// mapping, returned to the system when it is freed. The many small blocks of a large library's
// parse or scan leave free pages scattered in the heap, which the allocator keeps unless asked.
class AllocatorTuning {
public:
    // Blocks from this size on are mapped on their own.
    static constexpr int largeBlockBytes = 1024 * 1024;
    // Once per process, before the first large read; later calls change nothing.
    static void apply();
    // Hands the free pages inside the heap back to the system; for after a large burst of
    // short-lived small blocks (it walks the heap, so not for every small step).
    static void giveBack();
    // giveBack once the event loop of the calling thread has had a second to drop what a burst
    // left behind (a scan's walk, the pages' passes over the library it changed); a later call
    // within that second moves the one pass to a second after it.
    static void giveBackSoon();
};
