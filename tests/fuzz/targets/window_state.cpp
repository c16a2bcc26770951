// The window-state file reader on arbitrary bytes: a size that is written back as the same
// text and fits the work area after clamping.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "host/core/WindowGeometry.h"

using namespace tavix::host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Size> state = parseWindowState(std::string_view(reinterpret_cast<const char*>(data), size));
    if (state) {
        FUZZ_CHECK(state->width >= kMinimumWindowSize.width && state->height >= kMinimumWindowSize.height);
        FUZZ_CHECK(parseWindowState(formatWindowState(*state)) == state);
    }
    for (const Size workArea : {Size{1920, 1080}, Size{800, 500}, Size{3840, 2160}}) {
        const Size opening = openingSize(state, 1.5, workArea);
        FUZZ_CHECK(opening.width > 0 && opening.height > 0);
        FUZZ_CHECK(opening.width <= workArea.width && opening.height <= workArea.height);
    }
    return 0;
}
