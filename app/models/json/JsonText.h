#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// nlohmann::ordered_json keeps an object's members in insertion order (QJsonObject sorts them);
// it is the value type wherever the order matters: stored records, bodies for peers, documents
// read back and changed in place. These helpers bridge it to Qt and keep the text it gives
// byte for byte what Qt's writer gives:
// - numbers as Qt writes them (2.0 as "2", 0.0001 as "1e-04"; the library writes "2.0" and
//   "0.0001"), integers beyond 64 signed bits as doubles;
// - a QString with a lone surrogate, which UTF-8 cannot carry, keeps it (as its three-byte
//   form inside the value) and is written as a \u escape, as Qt writes it;
// - texts read are well-formed UTF-8 at most maxDepth deep, with nothing after the value;
// - values compare whatever the order of their members.
namespace JsonText {

// A QString as the UTF-8 a JSON string holds (a lone surrogate as its three-byte form).
std::string utf8(const QString& text);
// The inverse of utf8.
QString qstring(std::string_view utf8);

// Compact JSON text, byte for byte as QJsonDocument writes the same value.
QByteArray toJson(const nlohmann::ordered_json& value);
inline QString toJsonText(const nlohmann::ordered_json& value)
{
    return QString::fromUtf8(toJson(value));
}
// Appends `text` as a JSON string, as toJson writes it. True when the text was printable ASCII
// with nothing to escape.
bool appendString(QByteArray& out, const QString& text);
void appendString(QByteArray& out, std::string_view utf8);

// Deeper nesting than this is refused rather than risking the stack on hostile input.
constexpr int maxDepth = 256;
// The value, or none when the text is not well-formed UTF-8 JSON (a leading byte-order mark is
// allowed). A repeated member keeps its first place and takes the last value.
std::optional<nlohmann::ordered_json> parse(const QByteArray& text);
// As parse, but only a JSON object counts.
std::optional<nlohmann::ordered_json> parseObject(const QByteArray& text);

// The member, or none when absent or when `value` is not an object.
const nlohmann::ordered_json* find(const nlohmann::ordered_json& value, std::string_view key);
nlohmann::ordered_json* find(nlohmann::ordered_json& value, std::string_view key);
// The member, or null when absent or when `value` is not an object.
const nlohmann::ordered_json& member(const nlohmann::ordered_json& value, std::string_view key);
// The text of a string, else "".
QString text(const nlohmann::ordered_json& value);

// Same value: objects with the same members whatever their order, arrays item by item, numbers
// by value (1 equals 1.0).
bool sameValue(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

// Qt's form and back (Qt sorts object members; integers stay integers).
QJsonValue toQt(const nlohmann::ordered_json& value);
nlohmann::ordered_json fromQt(const QJsonValue& value);

// Member positions by key for many look-ups in one large object: the library finds a member
// of an ordered object by walking its members. Changes to the object go through set().
class MemberIndex {
public:
    explicit MemberIndex(nlohmann::ordered_json& object);

    // The member, or none; valid until the next set().
    nlohmann::ordered_json* find(const std::string& key);
    // Replaces the member in place, or appends it.
    void set(const std::string& key, nlohmann::ordered_json value);

private:
    nlohmann::ordered_json::object_t& m_members;
    std::unordered_map<std::string, size_t> m_positions;
};

// The same for reading an object that stays as it is (none for what is not an object).
class MemberLookup {
public:
    explicit MemberLookup(const nlohmann::ordered_json& object);

    const nlohmann::ordered_json* find(std::string_view key) const;

private:
    std::unordered_map<std::string_view, const nlohmann::ordered_json*> m_members;
};

} // namespace JsonText

// QString converts to and from a JSON string.
template <>
struct nlohmann::adl_serializer<QString> {
    template <typename Json>
    static void to_json(Json& json, const QString& text)
    {
        json = JsonText::utf8(text);
    }
    template <typename Json>
    static void from_json(const Json& json, QString& text)
    {
        text = JsonText::qstring(json.template get_ref<const std::string&>());
    }
};
