#include "services/common/AllocatorTuning.h"

#include <malloc.h>

void AllocatorTuning::apply()
{
    // Setting the threshold also stops glibc from moving it (its "dynamic" threshold).
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

void AllocatorTuning::giveBack()
{
    malloc_trim(0);
}
