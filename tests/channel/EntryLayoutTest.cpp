// The C boundary's structs as peers built at other times lay them out: fields are only added at
// the end, and a host's or app's reader tells them by the size.
#include <cstddef>
#include <gtest/gtest.h>

#include "channel/tavix_channel.h"

namespace {

TEST(EntryLayoutTest, TheEntryArgumentsKeepTheirFieldsAndGrowOnlyAtTheEnd)
{
    static_assert(sizeof(void*) == 8, "the layout below is the 64-bit one");
    struct Field {
        const char* name;
        size_t offset;
        size_t expected;
    };
    const Field fields[] = {
        {"struct_size", offsetof(TavixAppEntryArgs, struct_size), 0},
        {"version", offsetof(TavixAppEntryArgs, version), 4},
        {"argc", offsetof(TavixAppEntryArgs, argc), 8},
        {"argv", offsetof(TavixAppEntryArgs, argv), 16},
        {"messenger", offsetof(TavixAppEntryArgs, messenger), 24},
        {"parent_window", offsetof(TavixAppEntryArgs, parent_window), 32},
    };
    for (const Field& field : fields)
        EXPECT_EQ(field.offset, field.expected) << field.name;
    // The first hosts' struct ended with the messenger: the app still accepts that size.
    EXPECT_EQ(TAVIX_APP_ENTRY_ARGS_MIN_SIZE, size_t{32});
    EXPECT_EQ(sizeof(TavixAppEntryArgs), size_t{40});
    EXPECT_EQ(TAVIX_CHANNEL_VERSION, 1u) << "a new version would turn away every app built before it";
}

TEST(EntryLayoutTest, TheMessengerAndTheConnectionKeepTheirLayout)
{
    EXPECT_EQ(offsetof(TavixHostMessenger, host_context), size_t{8});
    EXPECT_EQ(offsetof(TavixHostMessenger, send_to_host), size_t{16});
    EXPECT_EQ(sizeof(TavixHostMessenger), size_t{24});
    EXPECT_EQ(offsetof(TavixAppConnection, app_context), size_t{8});
    EXPECT_EQ(offsetof(TavixAppConnection, receive), size_t{16});
    EXPECT_EQ(offsetof(TavixAppConnection, shutdown), size_t{24});
    EXPECT_EQ(sizeof(TavixAppConnection), size_t{32});
}

} // namespace
