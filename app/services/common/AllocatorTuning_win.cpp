#include "services/common/AllocatorTuning.h"

void AllocatorTuning::apply()
{
    // The Windows heap decommits large freed blocks by itself.
}

void AllocatorTuning::giveBack()
{
    // The Windows heap decommits free pages by itself.
}
