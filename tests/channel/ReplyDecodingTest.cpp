#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "channel/WindowContract.h"

using namespace tavix;
using channel::Value;

// A reply is read by the same rule as an argument's field: a 32-bit reply takes only a 32-bit
// integer, so a wider value is refused rather than cut to its low bits.
TEST(ChannelReplies, AnIntegerReplyTakesOnlyA32BitInteger)
{
    using Hotkeys = window::SetGlobalHotkeys;
    EXPECT_EQ(window::decodeReply<Hotkeys>(Value(3)), std::optional<int32_t>(3));
    EXPECT_EQ(window::decodeReply<Hotkeys>(Value(-2)), std::optional<int32_t>(-2));
    EXPECT_EQ(window::decodeReply<Hotkeys>(Value((int64_t{1} << 32) + 3)), std::nullopt);
    EXPECT_EQ(window::decodeReply<Hotkeys>(Value::exactInt64(3)), std::nullopt);
    EXPECT_EQ(window::decodeReply<Hotkeys>(Value(3.0)), std::nullopt);
    EXPECT_EQ(window::decodeReply<Hotkeys>(Value("3")), std::nullopt);
}
