/*
 * Compares each encoded message in the golden table with its checked-in file, checks that the
 * table covers every window method and event, and pins one message's exact bytes. namesOf collects
 * the name of each message type that a contract list visits.
 */
#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "channel/Codec.h"
#include "channel/WindowContract.h"
#include "golden/GoldenMessages.h"

using namespace tavix::channel;
using namespace tavix::golden;

namespace {

template <class List>
std::set<std::string> namesOf()
{
    std::set<std::string> names;
    List::forEach([&](auto message) { names.insert(std::string(decltype(message)::type::name)); });
    return names;
}

} // namespace

// TAVIX_WRITE_GOLDEN=1 rewrites the files from the table (only when the contract changes).
TEST(ChannelGolden, EncodingMatchesTheFilesAndTheFilesDecodeToTheMessages)
{
    // The variable only has to be set, even to an empty value. After writing, the files are read
    // back and compared as in any other run.
    const bool write = std::getenv("TAVIX_WRITE_GOLDEN") != nullptr;
    for (const auto& golden : allGoldenMessages()) {
        const auto encoded = encodeMessage(golden.message);
        if (write) {
            std::ofstream out(std::string(TAVIX_GOLDEN_DIR) + "/" + golden.file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
        }
        const auto file = readGoldenFile(TAVIX_GOLDEN_DIR, golden.file);
        EXPECT_EQ(encoded, file) << golden.file;
        EXPECT_EQ(decodeMessage(file), golden.message) << golden.file;
    }
}

TEST(ChannelGolden, TheTableCoversEveryMethodAndBothEvents)
{
    std::set<std::string> methods;
    for (const auto& golden : goldenCalls())
        methods.insert(std::get<MethodCall>(golden.message).method);
    // Comparing sizes as well catches a contract list with a repeated name, which the set on the
    // right would collapse.
    EXPECT_EQ(methods.size(), tavix::window::Methods::size);
    EXPECT_EQ(methods, namesOf<tavix::window::Methods>());
    std::set<std::string> events;
    for (const auto& golden : goldenEvents()) {
        // Only MethodCall entries among the events are named; other message kinds are skipped.
        if (const auto* call = std::get_if<MethodCall>(&golden.message))
            events.insert(call->method);
    }
    EXPECT_EQ(events, (std::set<std::string>{"windowHidden", "media"}));
    EXPECT_EQ(events, namesOf<tavix::window::Events>());
}

TEST(ChannelGolden, AKnownMessageHasTheDocumentedBytes)
{
    // call id 7, "startResize", {"edge": 17}
    const std::vector<uint8_t> expected = {0x01, 7, 0, 0, 0, 11, 's', 't', 'a', 'r', 't', 'R', 'e', 's', 'i', 'z', 'e',
        0x0D, 1, 4, 'e', 'd', 'g', 'e', 0x03, 17, 0, 0, 0};
    // Byte 0x01 starts a call, followed by the id 7 in four little-endian bytes and the name's
    // length, 11. Then come a one-entry map (0x0D, 1), the four-byte key, and an int32 (0x03)
    // holding 17.
    EXPECT_EQ(readGoldenFile(TAVIX_GOLDEN_DIR, "call_startResize.bin"), expected);
}
