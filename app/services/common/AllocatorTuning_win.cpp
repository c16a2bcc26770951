#include "services/common/AllocatorTuning.h"

void AllocatorTuning::apply()
{
    // The Windows heap decommits large freed blocks by itself.
}
