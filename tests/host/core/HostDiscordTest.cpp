/*
 * Tests the Discord presence client against a fake transport that records every open attempt and,
 * for each connection, the frames written to it. DiscordPresence opens the first candidate that
 * accepts, writes a handshake frame with the client id, then a SET_ACTIVITY frame whose nonce
 * rises by one with each command. The tests check the frame bytes, the activity JSON built from
 * times and texts, and reconnection on a new id or a failed write. They also cover the text clamp
 * and the JSON escaping helpers the payloads use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/discord/DiscordPayloads.h"
#include "host/core/discord/DiscordPresence.h"
#include "host/core/discord/PresenceText.h"

using namespace tavix::host;

namespace {

// Candidates that open or not; every connection's frames are kept.
class FakeTransport : public DiscordTransport {
public:
    // opens[i] decides whether candidate i accepts; all ten accept unless a test changes them.
    std::vector<bool> opens = std::vector<bool>(10, true);
    // Counted down by write; while it is above zero every write fails and nothing is recorded.
    int failWrites = 0; // the next writes that fail
    int openIndex = -1;
    int drains = 0;
    std::vector<int> opened;                      // candidate of each connection
    std::vector<std::vector<std::string>> frames; // per connection

    int candidateCount() const override { return static_cast<int>(opens.size()); }
    bool open(int index) override
    {
        // Closing first means that each successful open starts a fresh frame list, while a refused
        // open leaves nothing open.
        close();
        if (!opens[static_cast<size_t>(index)])
            return false;
        openIndex = index;
        opened.push_back(index);
        frames.emplace_back();
        return true;
    }
    bool isOpen() const override { return openIndex >= 0; }
    void drain() override { ++drains; }
    bool write(const std::string& bytes) override
    {
        if (failWrites > 0) {
            --failWrites;
            return false;
        }
        // Writes always go to the list of the latest connection.
        frames.back().push_back(bytes);
        return true;
    }
    void close() override { openIndex = -1; }
    // This pid appears as "pid":4242 in every expected payload.
    int64_t processId() const override { return 4242; }
};

std::string payloadOf(const std::string& frame)
{
    // Drops the 8-byte frame header and leaves only the JSON payload.
    return frame.substr(8);
}

// The full SET_ACTIVITY command expected around an activity body, with the nonce written as a
// string.
std::string activity(const std::string& inner, int nonce)
{
    return "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":4242,\"activity\":" + inner + "},\"nonce\":\""
        + std::to_string(nonce) + "\"}";
}

// Ends every activity body: the fixed assets object followed by the activity's closing brace.
const std::string kAssets = "\"assets\":{\"large_image\":\"logo\",\"large_text\":\"Tavix Music\"}}";

} // namespace

TEST(HostDiscord, TheFirstCallHandshakesOnTheFirstFreePipeThenSetsTheActivity)
{
    FakeTransport t;
    // Candidates 0 and 1 refuse, so the one connection is on candidate 2.
    t.opens[0] = t.opens[1] = false;
    DiscordPresence presence(t);
    presence.setActivity("123", "Song", "Band", 1000, 5000);

    ASSERT_EQ(t.opened, std::vector<int>{2});
    ASSERT_EQ(t.frames[0].size(), 2u);
    const std::string handshake = "{\"v\":1,\"client_id\":\"123\"}";
    EXPECT_EQ(t.frames[0][0], std::string("\x00\x00\x00\x00\x19\x00\x00\x00", 8) + handshake);
    const std::string command = activity(
        "{\"type\":2,\"details\":\"Song\",\"state\":\"Band\",\"timestamps\":{\"start\":1000,\"end\":5000}," + kAssets,
        1);
    // The first four header bytes hold a fixed value; the next two, read low byte first, must
    // equal the payload length.
    EXPECT_EQ(t.frames[0][1].substr(0, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(t.frames[0][1][4]))
            | static_cast<size_t>(static_cast<unsigned char>(t.frames[0][1][5])) << 8,
        command.size());
    EXPECT_EQ(payloadOf(t.frames[0][1]), command);
    // drain is called once before each of the two writes.
    EXPECT_EQ(t.drains, 2); // before every write
    EXPECT_EQ(presence.connectedId(), "123");
}

TEST(HostDiscord, ActivityPayloadsFollowTheTimesAndTheTitle)
{
    struct Case {
        int64_t start, end;
        std::string title, artist, inner;
    };
    // A start of 0 drops the timestamps, and an end that is not after the start keeps only the
    // start. An empty artist becomes two spaces, quotes and newlines in the title are escaped, and
    // an empty title sends a null activity.
    const std::vector<Case> cases = {
        {0, 5000, "Song", "Band", "{\"type\":2,\"details\":\"Song\",\"state\":\"Band\"," + kAssets},
        {1000, 1000, "Song", "Band",
            "{\"type\":2,\"details\":\"Song\",\"state\":\"Band\",\"timestamps\":{\"start\":1000}," + kAssets},
        {1000, 0, "a\"b\nc", "",
            "{\"type\":2,\"details\":\"a\\\"b\\nc\",\"state\":\"  \",\"timestamps\":{\"start\":1000}," + kAssets},
        {1000, 5000, "", "Band", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(discordActivityPayload(4242, 7, c.title, c.artist, c.start, c.end), activity(c.inner, 7)) << c.title;
}

TEST(HostDiscord, AnEmptyTitleKeepsTheConnectionAndAnEmptyIdClosesIt)
{
    FakeTransport t;
    DiscordPresence presence(t);
    presence.setActivity("123", "Song", "Band", 0, 0);
    // The empty title goes out as a null activity with nonce 2 on the same connection; no new
    // handshake is sent.
    presence.setActivity("123", "", "", 0, 0);
    ASSERT_EQ(t.frames.size(), 1u);
    ASSERT_EQ(t.frames[0].size(), 3u);
    EXPECT_EQ(payloadOf(t.frames[0][2]), activity("null", 2));

    // An empty id closes the connection without writing another frame.
    presence.setActivity("", "Song", "Band", 0, 0);
    EXPECT_FALSE(presence.isConnected());
    EXPECT_EQ(presence.connectedId(), "");
    EXPECT_EQ(t.frames[0].size(), 3u);
}

TEST(HostDiscord, ANewIdOrAFailedWriteReconnects)
{
    FakeTransport t;
    DiscordPresence presence(t);
    presence.setActivity("123", "Song", "Band", 0, 0);
    // A new id opens a second connection whose first frame is the handshake for 456.
    presence.setActivity("456", "Song", "Band", 0, 0);
    ASSERT_EQ(t.frames.size(), 2u);
    EXPECT_EQ(payloadOf(t.frames[1][0]), "{\"v\":1,\"client_id\":\"456\"}");
    EXPECT_EQ(presence.connectedId(), "456");

    // The client went away: the command fails once, the same call connects anew and delivers.
    t.failWrites = 1;
    presence.setActivity("456", "Next", "Band", 0, 0);
    ASSERT_EQ(t.frames.size(), 3u);
    ASSERT_EQ(t.frames[2].size(), 2u);
    // The retry keeps nonce 3 rather than taking a new one: `"nonce":"3"` is 11 characters and is
    // followed only by the closing brace, 12 from the end.
    EXPECT_EQ(payloadOf(t.frames[2][1]).find("\"nonce\":\"3\""), payloadOf(t.frames[2][1]).size() - 12);

    // Nobody listens: every candidate is tried, then the call gives up; the nonce still rises.
    t.opens.assign(10, false);
    t.close();
    // Every candidate refuses, yet this call still uses nonce 4, so the next delivered call
    // carries 5.
    presence.setActivity("456", "Later", "Band", 0, 0);
    EXPECT_FALSE(presence.isConnected());
    t.opens.assign(10, true);
    presence.setActivity("456", "Again", "Band", 0, 0);
    EXPECT_NE(payloadOf(t.frames.back().back()).find("\"nonce\":\"5\""), std::string::npos);
}

TEST(HostDiscord, PresenceTextsAreCutAtACharacterAndPaddedToTwoCharacters)
{
    struct Case {
        std::string in, out;
    };
    const std::string euro = "\xE2\x82\xAC";
    // The cap is 120 bytes, the cut never splits a UTF-8 character, and shorter texts are padded
    // with spaces to two characters, not two bytes.
    const std::vector<Case> cases = {
        {std::string(150, 'a'), std::string(120, 'a')},
        {std::string(120, 'a'), std::string(120, 'a')},
        {std::string(119, 'a') + euro, std::string(119, 'a')}, // 120th byte inside the euro sign
        {std::string(117, 'a') + euro + "b", std::string(117, 'a') + euro},
        {"a", "a "},
        {"", "  "},
        {"\xE5\x91\xA8", "\xE5\x91\xA8 "}, // 3 bytes but one character
        {"ab", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampPresenceText(c.in), c.out) << c.in;
}

TEST(HostDiscord, JsonEscapeEscapesQuotesBackslashesAndControlBytesOnly)
{
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("\x01\x1f", 2), "\\u0001\\u001f"},
        {std::string(1, '\0'), "\\u0000"},
        {"G\xC3\xBCl \x7F", "G\xC3\xBCl \x7F"},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonEscape(c.in), c.out) << c.in;
}
