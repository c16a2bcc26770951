#include "services/common/AllocatorTuning.h"

#include <QTimer>
#include <atomic>

void AllocatorTuning::giveBackSoon()
{
    // The allocator is the process's: one pass pending for all its callers.
    static std::atomic<bool> pending = false;
    if (pending.exchange(true))
        return;
    QTimer::singleShot(1000, [] {
        pending = false;
        giveBack();
    });
}
