#include "services/common/AllocatorTuning.h"

#include <QTimer>
#include <atomic>

void AllocatorTuning::giveBackSoon()
{
    // The allocator is the process's: one pass a second after the last of its callers.
    static std::atomic<quint64> latest = 0;
    const quint64 call = ++latest;
    QTimer::singleShot(1000, [call] {
        if (latest == call)
            giveBack();
    });
}
