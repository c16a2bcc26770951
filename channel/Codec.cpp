/*
 * Turns values and channel messages into a little-endian byte form and back. Writer appends each
 * value as a one-byte tag and its payload to a growing vector. Reader walks a borrowed buffer and
 * checks the remaining length before every read, so short input throws DecodeError instead of
 * reading past the end. A message is a kind byte, a four-byte id, then the fields of that kind,
 * with values nesting through lists and maps. Decoding also rejects unknown tags and kinds,
 * repeated map keys, nesting beyond kMaxNesting and trailing bytes, and the Reply factories fill
 * only the fields of their kind.
 */
#include "channel/Codec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "channel/DecodeError.h"

namespace tavix::channel {

namespace {

// Tag bytes that have no case here, such as 0x05 or 0x08, fall to the decoder's default case and
// throw.
enum Tag : uint8_t {
    TagNull = 0x00,
    TagTrue = 0x01,
    TagFalse = 0x02,
    TagInt32 = 0x03,
    TagInt64 = 0x04,
    TagFloat64 = 0x06,
    TagString = 0x07,
    TagFloat64List = 0x0B,
    TagList = 0x0C,
    TagMap = 0x0D,
};

// The first byte of every encoded message, which selects the fields that follow the id.
enum Kind : uint8_t {
    KindCall = 0x01,
    KindSuccess = 0x02,
    KindError = 0x03,
    KindNotImplemented = 0x04,
};

class Writer {
public:
    std::vector<uint8_t> bytes;

    void byte(uint8_t b) { bytes.push_back(b); }
    // Writes the low count bytes of v, least significant first: v = 0x1234 with count 2 gives
    // 0x34, 0x12.
    void le(uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Length prefix: below 254 it is one byte, 254 is followed by two bytes up to 0xFFFF, and 255
    // by four bytes. For example, 300 becomes FE 2C 01, and anything above the uint32 range throws
    // length_error.
    void size(size_t n)
    {
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            le(n, 2);
        } else {
            if (n > std::numeric_limits<uint32_t>::max())
                throw std::length_error("channel encode: item too large");
            byte(255);
            le(n, 4);
        }
    }
    void text(const std::string& s)
    {
        size(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // Copies the double's bit pattern into an integer with memcpy, then writes those eight bytes
    // little-endian, so the exact value round-trips.
    void float64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        le(bits, 8);
    }

    // Recurses into lists and maps. A map key is written as bare text with no tag, because the
    // reader always expects a key in that position.
    void value(const Value& v)
    {
        switch (v.type()) {
        case Value::Type::Null: byte(TagNull); break;
        case Value::Type::Bool: byte(v.asBool() ? TagTrue : TagFalse); break;
        case Value::Type::Int32:
            byte(TagInt32);
            // The cast keeps the two's-complement bits, so -1 is written as FF FF FF FF.
            le(static_cast<uint32_t>(v.asInt32()), 4);
            break;
        case Value::Type::Int64:
            byte(TagInt64);
            le(static_cast<uint64_t>(v.asInteger()), 8);
            break;
        case Value::Type::Float64:
            byte(TagFloat64);
            float64(v.asFloat64());
            break;
        case Value::Type::String:
            byte(TagString);
            text(v.asString());
            break;
        case Value::Type::Float64List:
            byte(TagFloat64List);
            size(v.asFloat64List().size());
            for (double d : v.asFloat64List())
                float64(d);
            break;
        case Value::Type::List:
            byte(TagList);
            size(v.asList().size());
            for (const Value& item : v.asList())
                value(item);
            break;
        case Value::Type::Map:
            byte(TagMap);
            size(v.asMap().size());
            for (const MapEntry& entry : v.asMap()) {
                text(entry.key);
                value(entry.value);
            }
            break;
        }
    }
};

class Reader {
public:
    // m_data advances past each field as it is read, and m_left counts the bytes still unread.
    Reader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}

    bool atEnd() const { return m_left == 0; }
    size_t left() const { return m_left; }

    uint8_t byte()
    {
        need(1);
        --m_left;
        return *m_data++;
    }
    uint64_t le(int count)
    {
        need(static_cast<size_t>(count));
        uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= static_cast<uint64_t>(m_data[i]) << (8 * i);
        m_data += count;
        m_left -= static_cast<size_t>(count);
        return v;
    }
    // Mirrors Writer::size, so a prefix of 255 always consumes four more bytes.
    size_t size()
    {
        const uint8_t first = byte();
        if (first < 254)
            return first;
        if (first == 254)
            return static_cast<size_t>(le(2));
        return static_cast<size_t>(le(4));
    }
    std::string text()
    {
        const size_t n = size();
        need(n);
        std::string s(reinterpret_cast<const char*>(m_data), n);
        m_data += n;
        m_left -= n;
        return s;
    }
    double float64()
    {
        const uint64_t bits = le(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // depth grows by one for each list or map level, which bounds recursion on deeply nested
    // input.
    Value value(size_t depth)
    {
        if (depth > kMaxNesting)
            throw DecodeError("nested too deeply");
        const uint8_t tag = byte();
        switch (tag) {
        case TagNull: return Value();
        case TagTrue: return Value(true);
        case TagFalse: return Value(false);
        // Restores the sign through the unsigned cast: FF FF FF FF reads back as -1.
        case TagInt32: return Value(static_cast<int32_t>(static_cast<uint32_t>(le(4))));
        case TagInt64: return Value::exactInt64(static_cast<int64_t>(le(8)));
        case TagFloat64: return Value(float64());
        case TagString: return Value(text());
        case TagFloat64List: {
            const size_t count = size();
            // Each double takes eight bytes, so a count larger than m_left / 8 cannot be satisfied
            // and throws before reserve allocates anything.
            if (count > m_left / 8)
                throw DecodeError("float64 list longer than the message");
            std::vector<double> items;
            items.reserve(count);
            for (size_t i = 0; i < count; ++i)
                items.push_back(float64());
            return Value::float64List(std::move(items));
        }
        case TagList: {
            const size_t count = size();
            if (count > m_left) // every item takes at least one byte
                throw DecodeError("list longer than the message");
            Value::List items;
            // Reserves at most 1024 items, since the count check only proves the message holds one
            // byte per item.
            items.reserve(std::min<size_t>(count, 1024)); // a value takes far more memory than its tag
            for (size_t i = 0; i < count; ++i)
                items.push_back(value(depth + 1));
            return Value(std::move(items));
        }
        case TagMap: {
            const size_t count = size();
            // Each entry needs at least a one-byte key size and a one-byte value tag, so count can
            // be at most half the remaining bytes.
            if (count > m_left / 2) // a key size and a value tag at least
                throw DecodeError("map longer than the message");
            Value::Map entries;
            entries.reserve(std::min<size_t>(count, 1024));
            std::unordered_set<std::string> keys;
            for (size_t i = 0; i < count; ++i) {
                std::string key = text();
                // insert reports false for a key already seen, so the first repetition fails the
                // whole decode.
                if (!keys.insert(key).second)
                    throw DecodeError("map key repeated");
                entries.push_back(MapEntry{std::move(key), value(depth + 1)});
            }
            return Value::fromEntries(std::move(entries));
        }
        default: throw DecodeError("unknown value type " + std::to_string(tag));
        }
    }

private:
    void need(size_t n) const
    {
        if (n > m_left)
            throw DecodeError("truncated");
    }

    const uint8_t* m_data;
    size_t m_left;
};

} // namespace

std::vector<uint8_t> encodeValue(const Value& value)
{
    Writer w;
    w.value(value);
    return std::move(w.bytes);
}

Value decodeValue(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    Value v = r.value(0);
    // The value must use up the whole buffer; one extra byte throws.
    if (!r.atEnd())
        throw DecodeError("bytes after the value");
    return v;
}

std::vector<uint8_t> encodeMessage(const MethodCall& call)
{
    Writer w;
    w.byte(KindCall);
    // The id is always four bytes, and a call's method name follows it.
    w.le(call.id, 4);
    w.text(call.method);
    w.value(call.argument);
    return std::move(w.bytes);
}

std::vector<uint8_t> encodeMessage(const Reply& reply)
{
    Writer w;
    switch (reply.kind) {
    case Reply::Kind::Success:
        w.byte(KindSuccess);
        w.le(reply.id, 4);
        w.value(reply.result);
        break;
    case Reply::Kind::Error:
        w.byte(KindError);
        w.le(reply.id, 4);
        w.text(reply.errorCode);
        w.text(reply.errorMessage);
        w.value(reply.errorDetails);
        break;
    case Reply::Kind::NotImplemented:
        w.byte(KindNotImplemented);
        w.le(reply.id, 4);
        break;
    }
    return std::move(w.bytes);
}

std::vector<uint8_t> encodeMessage(const Message& message)
{
    return std::visit([](const auto& m) { return encodeMessage(m); }, message);
}

Message decodeMessage(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    // Every kind reads the id before its own fields, so a NotImplemented message is exactly five
    // bytes.
    const uint8_t kind = r.byte();
    const auto id = static_cast<uint32_t>(r.le(4));
    Message message;
    switch (kind) {
    case KindCall: {
        MethodCall call;
        call.id = id;
        call.method = r.text();
        call.argument = r.value(0);
        message = std::move(call);
        break;
    }
    case KindSuccess: message = Reply::success(id, r.value(0)); break;
    case KindError: {
        std::string code = r.text();
        std::string text = r.text();
        // code and text are read into locals first, so they are taken from the buffer before the
        // details value.
        message = Reply::error(id, std::move(code), std::move(text), r.value(0));
        break;
    }
    case KindNotImplemented: message = Reply::notImplemented(id); break;
    default: throw DecodeError("unknown message kind " + std::to_string(kind));
    }
    // A message must end exactly where its last field ends.
    if (!r.atEnd())
        throw DecodeError("bytes after the message");
    return message;
}

Reply Reply::success(uint32_t id, Value result)
{
    Reply r;
    r.id = id;
    r.kind = Kind::Success;
    r.result = std::move(result);
    return r;
}

Reply Reply::error(uint32_t id, std::string code, std::string message, Value details)
{
    Reply r;
    r.id = id;
    r.kind = Kind::Error;
    r.errorCode = std::move(code);
    r.errorMessage = std::move(message);
    r.errorDetails = std::move(details);
    return r;
}

Reply Reply::notImplemented(uint32_t id)
{
    Reply r;
    r.id = id;
    r.kind = Kind::NotImplemented;
    return r;
}

} // namespace tavix::channel
