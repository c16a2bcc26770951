/*
 * Checks the channel codec. Values must round-trip with their exact types, the wire form must use
 * fixed tags and the shortest size prefixes, and maps must keep insertion order. Any truncated,
 * padded, malformed or random input must fail only with DecodeError. The shared golden-message
 * table supplies realistic input for truncation and mutation.
 */
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "channel/Codec.h"
#include "channel/DecodeError.h"
#include "golden/GoldenMessages.h"

using namespace tavix::channel;

namespace {

Value nested()
{
    Value inner = Value::map({{"z", 1}, {"a", Value::list({nullptr, false, "x"})}});
    // The keys are out of alphabetical order at both levels, so a decoder that reordered them
    // would not compare equal.
    return Value::map({{"second", 2.5}, {"first", inner}, {"bands", Value::float64List({0.0, 1.0, -0.5})}});
}

} // namespace

TEST(ChannelCodec, ValuesRoundTripWithTheirTypes)
{
    // NaN is in the list, so Value equality must count a NaN as equal to itself for the round-trip
    // check to pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1 << 31 is one above int32's maximum, so it is stored as Int64. The 253- and 254-byte
    // strings sit on the one-byte size limit, 70000 bytes needs the four-byte size, and the
    // 300-item list needs more than a one-byte count.
    const std::vector<Value> values = {
        Value(),
        Value(true),
        Value(false),
        Value(0),
        Value(std::numeric_limits<int32_t>::min()),
        Value(std::numeric_limits<int32_t>::max()),
        Value(int64_t{1} << 31),
        Value(std::numeric_limits<int64_t>::min()),
        Value::exactInt64(5),
        Value(0.0),
        Value(-0.0),
        Value(1e300),
        Value(nan),
        Value(inf),
        Value(-inf),
        Value(""),
        Value("G\xC3\xBCl\xC3\xBCmse \xF0\x9F\x8E\xB5"),
        Value(std::string(253, 'a')),
        Value(std::string(254, 'b')),
        Value(std::string(70000, 'c')),
        Value::list(),
        Value::map(),
        Value::float64List({}),
        nested(),
        Value(Value::List(300, Value(7))),
    };
    for (const Value& v : values) {
        const Value back = decodeValue(encodeValue(v));
        EXPECT_EQ(back, v) << v.debugString().substr(0, 80);
        // The type is compared as well, so the 64-bit five from exactInt64 must not come back as
        // Int32.
        EXPECT_EQ(back.type(), v.type());
    }
    // -0.0 keeps its sign bit.
    EXPECT_TRUE(std::signbit(decodeValue(encodeValue(Value(-0.0))).asFloat64()));
}

TEST(ChannelCodec, IntegersGoAsInt32WhenTheyFit)
{
    EXPECT_EQ(Value(int64_t{42}).type(), Value::Type::Int32);
    EXPECT_EQ(Value(int64_t{-2147483648LL}).type(), Value::Type::Int32);
    EXPECT_EQ(Value(int64_t{2147483648LL}).type(), Value::Type::Int64);
    EXPECT_EQ(Value(size_t{3}).type(), Value::Type::Int32);
    // Tag 0x03 marks an int32, followed by its four bytes in little-endian order; -2 is therefore
    // FE FF FF FF in two's complement.
    EXPECT_EQ(encodeValue(Value(int64_t{1})), (std::vector<uint8_t>{0x03, 1, 0, 0, 0}));
    EXPECT_EQ(encodeValue(Value(-2)), (std::vector<uint8_t>{0x03, 0xFE, 0xFF, 0xFF, 0xFF}));
    // Another encoder may send a small number in 64 bits: it stays 64-bit, and reads as an integer.
    const Value wide = decodeValue(std::vector<uint8_t>{0x04, 7, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(wide.isInt64());
    EXPECT_EQ(wide.asInteger(), 7);
}

TEST(ChannelCodec, SizesUseTheShortestForm)
{
    auto header = [](size_t n) {
        const auto bytes = encodeValue(Value(std::string(n, 'x')));
        // Drops the n payload bytes, leaving only the type tag and the size prefix.
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() - n));
    };
    EXPECT_EQ(header(253), (std::vector<uint8_t>{0x07, 253}));
    EXPECT_EQ(header(254), (std::vector<uint8_t>{0x07, 254, 254, 0}));
    EXPECT_EQ(header(65535), (std::vector<uint8_t>{0x07, 254, 0xFF, 0xFF}));
    // Sizes up to 253 take one byte. 254 introduces a two-byte little-endian size and 255 a
    // four-byte one, so 65536 becomes 255, 0, 0, 1, 0.
    EXPECT_EQ(header(65536), (std::vector<uint8_t>{0x07, 255, 0, 0, 1, 0}));
}

TEST(ChannelCodec, MapsKeepInsertionOrderAndReplaceInPlace)
{
    Value m = Value::map({{"b", 1}, {"a", 2}});
    m.set("c", 3);
    // Setting an existing key replaces its value where it stands: b stays first, now holding 4,
    // and c is appended last.
    m.set("b", 4);
    const Value back = decodeValue(encodeValue(m));
    ASSERT_EQ(back.asMap().size(), 3u);
    EXPECT_EQ(back.asMap()[0].key, "b");
    EXPECT_EQ(back.asMap()[0].value, Value(4));
    EXPECT_EQ(back.asMap()[1].key, "a");
    EXPECT_EQ(back.asMap()[2].key, "c");
    // Order is part of equality, so the same pairs in another order differ.
    EXPECT_NE(Value::map({{"a", 1}, {"b", 2}}), Value::map({{"b", 2}, {"a", 1}}));
}

TEST(ChannelCodec, EveryTruncationOfEveryGoldenMessageFails)
{
    for (const auto& golden : tavix::golden::allGoldenMessages()) {
        const auto bytes = encodeMessage(golden.message);
        // Every strict prefix must throw, and so must one trailing byte, so decodeMessage has to
        // consume its input exactly.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_THROW(decodeMessage(bytes.data(), n), DecodeError) << golden.file << " cut at " << n;
        auto longer = bytes;
        longer.push_back(0);
        EXPECT_THROW(decodeMessage(longer), DecodeError) << golden.file;
    }
}

TEST(ChannelCodec, HostileInputFailsCleanly)
{
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {0x05},                                // unknown value type
        {0x0C, 255, 0xFF, 0xFF, 0xFF, 0xFF},       // a list claiming four billion items
        {0x0B, 255, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0}, // a float64 list longer than the bytes
        {0x0D, 255, 0xFF, 0xFF, 0xFF, 0xFF},       // a map claiming four billion entries
        {0x07, 255, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},  // a string longer than the bytes
        {0x0D, 2, 1, 'k', 0x00, 1, 'k', 0x00},     // a repeated key
        {0x03, 1, 2},                              // a short int32
    };
    for (const auto& bytes : cases)
        EXPECT_THROW(decodeValue(bytes), DecodeError);

    // These are 200 nested one-item lists around a final value, and the decoder is expected to
    // refuse that depth.
    std::vector<uint8_t> deepList;
    for (int i = 0; i < 200; ++i) {
        deepList.push_back(0x0C);
        deepList.push_back(1);
    }
    deepList.push_back(0x00);
    EXPECT_THROW(decodeValue(deepList), DecodeError);

    EXPECT_THROW(decodeMessage(std::vector<uint8_t>{0x09, 1, 0, 0, 0}), DecodeError);
}

// Random bytes and random mutations of real messages: decoding either fails with DecodeError
// or yields a message that encodes and decodes to itself.
TEST(ChannelCodec, RandomisedInputNeverBreaksTheDecoder)
{
    // A fixed seed makes the 40000 rounds identical on every run.
    std::mt19937 rng(20240611);
    const auto goldens = tavix::golden::allGoldenMessages();
    int decoded = 0;
    for (int round = 0; round < 40000; ++round) {
        std::vector<uint8_t> bytes;
        // Even rounds take a golden message, cycling through the table, and apply one to four
        // overwrites, deletions or insertions. Odd rounds build up to 47 random bytes, mostly 0 to
        // 15 with an occasional 255.
        if (round % 2 == 0) {
            bytes = encodeMessage(goldens[static_cast<size_t>(round / 2) % goldens.size()].message);
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) {
                const size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                case 0: bytes[at] = static_cast<uint8_t>(rng()); break;
                case 1: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
                default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
                }
                // Stops once deletions empty the buffer, since the next rng() % bytes.size() would
                // divide by zero.
                if (bytes.empty())
                    break;
            }
        } else {
            bytes.resize(rng() % 48);
            for (auto& b : bytes)
                b = static_cast<uint8_t>(rng() % 16 == 0 ? 255 : rng() % 16);
        }
        try {
            const Message m = decodeMessage(bytes);
            ++decoded;
            EXPECT_EQ(decodeMessage(encodeMessage(m)), m);
        } catch (const DecodeError&) {}
    }
    // Ensures some inputs did decode, so the round-trip check above actually ran.
    EXPECT_GT(decoded, 0);
}
