#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavix::channel {

struct MapEntry;

// One value of the window channel: null, bool, 32- or 64-bit integer, double, UTF-8 text,
// list, text-keyed map that keeps insertion order, or a list of doubles.
class Value {
public:
    enum class Type : uint8_t { Null, Bool, Int32, Int64, Float64, String, List, Map, Float64List };
    using List = std::vector<Value>;
    using Map = std::vector<MapEntry>;

    // The constructors are defined below MapEntry: they need the complete type (clang insists).
    Value() = default;
    Value(std::nullptr_t);
    Value(bool b);
    // An integer goes as 32-bit when it fits, else as 64-bit.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T i);
    Value(double d);
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(List list);

    static Value map(std::initializer_list<std::pair<std::string_view, Value>> entries = {});
    static Value list(std::initializer_list<Value> items = {});
    // A map from entries whose keys the caller has made unique.
    static Value fromEntries(Map entries);
    static Value float64List(std::vector<double> items);
    // A 64-bit integer even when the number would fit 32 bits (what another encoder may send).
    static Value exactInt64(int64_t i);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isInt32() const { return m_type == Type::Int32; }
    bool isInt64() const { return m_type == Type::Int64; }
    bool isInteger() const { return isInt32() || isInt64(); }
    bool isFloat64() const { return m_type == Type::Float64; }
    bool isString() const { return m_type == Type::String; }
    bool isList() const { return m_type == Type::List; }
    bool isMap() const { return m_type == Type::Map; }
    bool isFloat64List() const { return m_type == Type::Float64List; }

    // Accessors of the held value; each throws std::logic_error on another type.
    bool asBool() const;
    int32_t asInt32() const;
    // Either integer form, widened.
    int64_t asInteger() const;
    double asFloat64() const;
    const std::string& asString() const;
    const List& asList() const;
    List& asList();
    const Map& asMap() const;
    const std::vector<double>& asFloat64List() const;

    // Map helpers. `find` answers null for a missing key or a value that is not a map.
    const Value* find(std::string_view key) const;
    // Replaces the value of an existing key in place, else appends; turns a null into a map.
    Value& set(std::string_view key, Value value);

    // Deep equality: same types and contents, map order included; NaN equals NaN.
    bool operator==(const Value& other) const;

    // A short readable form for test output.
    std::string debugString() const;

private:
    void expect(Type type) const;
    void setInteger(int64_t i);

    Type m_type = Type::Null;
    bool m_bool = false;
    int64_t m_int = 0;
    double m_double = 0.0;
    std::string m_string;
    List m_list;
    Map m_map;
    std::vector<double> m_doubles;
};

struct MapEntry {
    std::string key;
    Value value;
    bool operator==(const MapEntry& other) const = default;
};

inline Value::Value(std::nullptr_t)
{}
inline Value::Value(bool b) : m_type(Type::Bool), m_bool(b)
{}
template <std::integral T>
requires(!std::same_as<T, bool>) Value::Value(T i)
{
    setInteger(static_cast<int64_t>(i));
}
inline Value::Value(double d) : m_type(Type::Float64), m_double(d)
{}
inline Value::Value(const char* s) : m_type(Type::String), m_string(s)
{}
inline Value::Value(std::string s) : m_type(Type::String), m_string(std::move(s))
{}
inline Value::Value(std::string_view s) : m_type(Type::String), m_string(s)
{}
inline Value::Value(List list) : m_type(Type::List), m_list(std::move(list))
{}

} // namespace tavix::channel
