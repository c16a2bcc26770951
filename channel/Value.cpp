/*
 * Implements Value as a tagged record: `m_type` selects which of the separate storage fields is
 * meaningful, and both integer widths share `m_int`. Each typed accessor calls `expect`, which
 * throws std::logic_error naming the expected type and the held one. Maps are vectors of entries
 * that are searched linearly, so lookup cost grows with size and entries keep the order of their
 * first insertion.
 */
#include "channel/Value.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tavix::channel {

namespace {

// Only used to build the messages of `expect`; "?" covers a tag outside the enum.
const char* typeName(Value::Type type)
{
    switch (type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Int32: return "int32";
    case Value::Type::Int64: return "int64";
    case Value::Type::Float64: return "float64";
    case Value::Type::String: return "string";
    case Value::Type::List: return "list";
    case Value::Type::Map: return "map";
    case Value::Type::Float64List: return "float64 list";
    }
    return "?";
}

bool sameDouble(double a, double b)
{
    // Makes NaN equal to NaN so a value equals itself; +0.0 and -0.0 are also equal through ==.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

void Value::setInteger(int64_t i)
{
    m_int = i;
    // The width follows the number: 2147483647 and -2147483648 become Int32, while 2147483648
    // becomes Int64.
    m_type = (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) ? Type::Int32
                                                                                                    : Type::Int64;
}

Value Value::map(std::initializer_list<std::pair<std::string_view, Value>> entries)
{
    Value v;
    v.m_type = Type::Map;
    // Goes through `set`, so a repeated key keeps its first position and takes the last value:
    // {"a", 1}, {"a", 2} gives one entry a: 2.
    for (const auto& [key, value] : entries)
        v.set(key, value);
    return v;
}

Value Value::fromEntries(Map entries)
{
    Value v;
    v.m_type = Type::Map;
    // No duplicate check here; with repeated keys `find` returns the first.
    v.m_map = std::move(entries);
    return v;
}

Value Value::list(std::initializer_list<Value> items)
{
    return Value(List(items));
}

Value Value::float64List(std::vector<double> items)
{
    Value v;
    v.m_type = Type::Float64List;
    v.m_doubles = std::move(items);
    return v;
}

Value Value::exactInt64(int64_t i)
{
    Value v;
    // Skips setInteger, so exactInt64(5) is not equal to Value(5) because their types differ.
    v.m_type = Type::Int64;
    v.m_int = i;
    return v;
}

void Value::expect(Type type) const
{
    if (m_type != type)
        throw std::logic_error(
            std::string("channel value: expected ") + typeName(type) + ", holds " + typeName(m_type));
}

bool Value::asBool() const
{
    expect(Type::Bool);
    return m_bool;
}
int32_t Value::asInt32() const
{
    expect(Type::Int32);
    // Lossless, because the Int32 tag is only set for numbers within the int32 range.
    return static_cast<int32_t>(m_int);
}
double Value::asFloat64() const
{
    expect(Type::Float64);
    return m_double;
}
const std::string& Value::asString() const
{
    expect(Type::String);
    return m_string;
}
const Value::List& Value::asList() const
{
    expect(Type::List);
    return m_list;
}
Value::List& Value::asList()
{
    expect(Type::List);
    return m_list;
}
const Value::Map& Value::asMap() const
{
    expect(Type::Map);
    return m_map;
}
const std::vector<double>& Value::asFloat64List() const
{
    expect(Type::Float64List);
    return m_doubles;
}

int64_t Value::asInteger() const
{
    if (!isInteger())
        expect(Type::Int64);
    return m_int;
}

const Value* Value::find(std::string_view key) const
{
    if (m_type != Type::Map)
        return nullptr;
    for (const MapEntry& entry : m_map) {
        // The first matching entry wins.
        if (entry.key == key)
            return &entry.value;
    }
    return nullptr;
}

Value& Value::set(std::string_view key, Value value)
{
    // Only null is promoted; any other non-map type throws in the following `expect`.
    if (m_type == Type::Null)
        m_type = Type::Map;
    expect(Type::Map);
    for (MapEntry& entry : m_map) {
        if (entry.key == key) {
            entry.value = std::move(value);
            return entry.value;
        }
    }
    m_map.push_back(MapEntry{std::string(key), std::move(value)});
    // The reference points into the entry vector, so a later `set` that appends may reallocate it
    // and leave the reference dangling.
    return m_map.back().value;
}

bool Value::operator==(const Value& other) const
{
    // Types are compared before contents, so an Int32 and an Int64 holding the same number are
    // unequal.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null: return true;
    case Type::Bool: return m_bool == other.m_bool;
    case Type::Int32:
    case Type::Int64: return m_int == other.m_int;
    case Type::Float64: return sameDouble(m_double, other.m_double);
    case Type::String: return m_string == other.m_string;
    // Recurses through the vectors' ==; for maps the defaulted MapEntry == compares key and value,
    // entry by entry, so order matters.
    case Type::List: return m_list == other.m_list;
    case Type::Map: return m_map == other.m_map;
    case Type::Float64List:
        if (m_doubles.size() != other.m_doubles.size())
            return false;
        for (size_t i = 0; i < m_doubles.size(); ++i) {
            if (!sameDouble(m_doubles[i], other.m_doubles[i]))
                return false;
        }
        return true;
    }
    return false;
}

std::string Value::debugString() const
{
    switch (m_type) {
    case Type::Null: return "null";
    case Type::Bool: return m_bool ? "true" : "false";
    case Type::Int32: return std::to_string(m_int);
    // The "L" suffix tells Int64 apart from Int32 in the output.
    case Type::Int64: return std::to_string(m_int) + "L";
    // std::to_string prints six decimals: 0.5 gives "0.500000".
    case Type::Float64: return std::to_string(m_double);
    case Type::String: return "\"" + m_string + "\"";
    case Type::List: {
        std::string out = "[";
        for (size_t i = 0; i < m_list.size(); ++i)
            out += (i ? ", " : "") + m_list[i].debugString();
        return out + "]";
    }
    case Type::Map: {
        std::string out = "{";
        for (size_t i = 0; i < m_map.size(); ++i)
            out += (i ? ", \"" : "\"") + m_map[i].key + "\": " + m_map[i].value.debugString();
        return out + "}";
    }
    case Type::Float64List: {
        std::string out = "f64[";
        for (size_t i = 0; i < m_doubles.size(); ++i)
            out += (i ? ", " : "") + std::to_string(m_doubles[i]);
        return out + "]";
    }
    }
    return "?";
}

} // namespace tavix::channel
