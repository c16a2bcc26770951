#include "models/json/JsonText.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using nlohmann::ordered_json;

namespace JsonText {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// A lone surrogate's three-byte form: 0xED followed by 0xA0..0xBF, which well-formed UTF-8
// never holds.
bool isSurrogateAt(std::string_view text, size_t i)
{
    // The length check runs before the continuation bytes are read, so a 0xED in the last two
    // bytes is never taken for a surrogate and nothing past the end is read.
    return uchar(text[i]) == 0xED && i + 2 < text.size() && uchar(text[i + 1]) >= 0xA0;
}

char16_t surrogateAt(std::string_view text, size_t i)
{
    // Precondition: isSurrogateAt holds at i. The lead byte's low nibble is always D for a
    // surrogate, so only the two continuation bytes' low six bits are needed; ED A0 80 gives
    // 0xD000 | 0x20 << 6 | 0 = 0xD800.
    return char16_t(0xD000 | ((uchar(text[i + 1]) & 0x3F) << 6) | (uchar(text[i + 2]) & 0x3F));
}

void appendEscape(QByteArray& out, char16_t unit)
{
    const char escape[] = {'\\', 'u', hexDigits[(unit >> 12) & 0xF], hexDigits[(unit >> 8) & 0xF],
        hexDigits[(unit >> 4) & 0xF], hexDigits[unit & 0xF]};
    out.append(escape, sizeof escape);
}

// Escapes as Qt's writer does: quote, backslash and control characters; the rest as it stands.
void writeString(QByteArray& out, std::string_view text)
{
    out.append('"');
    // start marks the first byte not yet copied; plain bytes are copied in runs, when an escape is
    // needed or at the end, not one by one.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        // Bytes of 0x80 and up are copied as they stand, so valid multi-byte UTF-8 passes through
        // unchanged; 0xED stops the run only when it begins a surrogate's form.
        if (c >= 0x20 && c != '"' && c != '\\' && !(c == 0xED && isSurrogateAt(text, i)))
            continue;
        out.append(text.data() + start, qsizetype(i - start));
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        // Reached only for a surrogate's form: the two continuation bytes are skipped here, and
        // the loop's ++i moves past the last one, so start lands after the whole sequence.
        case 0xED:
            appendEscape(out, surrogateAt(text, i));
            i += 2;
            break;
        default: appendEscape(out, c);
        }
        start = i + 1;
    }
    out.append(text.data() + start, qsizetype(text.size() - start));
    out.append('"');
}

// Qt's number text for a double: it has more than one form and changes between versions, so
// it is asked for rather than copied.
void writeDouble(QByteArray& out, double d)
{
    // Wraps the number in a one-item array, the smallest document Qt writes, then drops the
    // leading '[' and the trailing ']': 2.0 gives "[2]" and so "2".
    const QByteArray wrapped = QJsonDocument(QJsonArray{QJsonValue(d)}).toJson(QJsonDocument::Compact);
    out.append(wrapped.constData() + 1, wrapped.size() - 2);
}

void write(QByteArray& out, const ordered_json& value)
{
    switch (value.type()) {
    case ordered_json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); break;
    case ordered_json::value_t::number_integer: out.append(QByteArray::number(value.get<qint64>())); break;
    case ordered_json::value_t::number_unsigned: {
        const auto n = value.get<quint64>();
        // Up to the signed maximum the integer is written exactly; a larger value is written as a
        // double, the form Qt holds it in.
        if (n <= quint64(std::numeric_limits<qint64>::max()))
            out.append(QByteArray::number(qint64(n)));
        else
            writeDouble(out, double(n));
        break;
    }
    case ordered_json::value_t::number_float: writeDouble(out, value.get<double>()); break;
    case ordered_json::value_t::string: writeString(out, value.get_ref<const std::string&>()); break;
    case ordered_json::value_t::object: {
        out.append('{');
        bool first = true;
        // Members are written in their stored order, and keys get the same escaping as string
        // values.
        for (const auto& [key, member] : value.get_ref<const ordered_json::object_t&>()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            write(out, member);
        }
        out.append('}');
        break;
    }
    case ordered_json::value_t::array: {
        out.append('[');
        bool first = true;
        for (const ordered_json& item : value.get_ref<const ordered_json::array_t&>()) {
            if (!first)
                out.append(',');
            first = false;
            write(out, item);
        }
        out.append(']');
        break;
    }
    // Null, and any other type the switch does not name, is written as null.
    default: out.append("null"); break;
    }
}

// Below this many members a scan beats hashing.
constexpr size_t indexFrom = 16;

// Builds the value straight from the parser's events. Members are appended without the
// library's member-by-member search for a repeated key, which large objects could not afford.
class Builder : public nlohmann::json_sax<ordered_json> {
public:
    // The finished value: set by place when the outermost value arrives, then grown in place
    // through the pointers held in m_levels.
    ordered_json root;
    // True once a complete top-level value is in root: set at once for a scalar root, cleared when
    // a container opens, and set again when the last open level closes.
    bool done = false;

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Above the signed 64-bit maximum the number is kept as a double, as Qt would hold it, so
        // toJson and toQt see the value Qt would have read.
        if (value <= number_unsigned_t(std::numeric_limits<qint64>::max()))
            return put(value);
        return put(double(value));
    }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    // Returning false stops the parse, so sax_parse reports failure.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(ordered_json::object()); }
    bool key(string_t& key) override
    {
        // A key event only comes inside an open object, so the back level is that object.
        Level& level = m_levels.back();
        auto& members = level.value->get_ref<ordered_json::object_t&>();
        size_t at = members.size();
        // Looks for a repeated key: by hash once the object has an index, otherwise by scanning
        // the members.
        if (level.index) {
            const auto it = level.index->find(key);
            if (it != level.index->end())
                at = it->second;
        } else {
            for (size_t i = 0; i < members.size(); ++i) {
                if (members.begin()[i].first == key) {
                    at = i;
                    break;
                }
            }
        }
        // A new key is appended with a null value that the next value event overwrites through
        // m_slot; a repeated key reuses its first position, so its last value wins.
        if (at == members.size()) {
            members.emplace_back(std::move(key), nullptr);
            if (level.index) {
                // The key was moved into the member, so the index copies it from the stored
                // member.
                level.index->emplace(members.back().first, at);
            } else if (members.size() >= indexFrom) {
                level.index = std::make_unique<std::unordered_map<std::string, size_t>>();
                for (size_t i = 0; i < members.size(); ++i)
                    level.index->emplace(members.begin()[i].first, i);
            }
        }
        // Valid until this object appends another member, which cannot happen before the value for
        // this key is placed.
        m_slot = &members.begin()[at].second;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(ordered_json::array()); }
    bool end_array() override { return close(); }

    // Any syntax error stops the parse with failure.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // One open container: a pointer to it and, for an object once it reaches 16 members, its
    // key-to-position hash.
    struct Level {
        ordered_json* value;
        std::unique_ptr<std::unordered_map<std::string, size_t>> index;
    };

    // Only the last item of each open level grows, so the pointers along the open path hold.
    ordered_json* place(ordered_json value)
    {
        // No open level, so this is the top-level value.
        if (m_levels.empty()) {
            root = std::move(value);
            done = true;
            return &root;
        }
        ordered_json& parent = *m_levels.back().value;
        if (parent.is_array()) {
            auto& items = parent.get_ref<ordered_json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }

    bool put(ordered_json value)
    {
        place(std::move(value));
        return true;
    }

    bool open(ordered_json container)
    {
        // Refuses a container while maxDepth are already open, so at most 256 levels nest;
        // returning false ends the parse with failure.
        if (m_levels.size() >= size_t(maxDepth))
            return false;
        ordered_json* at = place(std::move(container));
        // place set done for a root container, but the container still has to close.
        done = false;
        m_levels.push_back({at, nullptr});
        return true;
    }

    bool close()
    {
        m_levels.pop_back();
        // done becomes true again only when the root container closes.
        done = m_levels.empty();
        return true;
    }

    std::vector<Level> m_levels;
    // The member value chosen by the latest key event.
    ordered_json* m_slot = nullptr;
};

qint64 integerPart(const ordered_json& n)
{
    // As QJsonValue::toInteger: a double counts only when whole and within 64 bits.
    if (n.is_number_integer() && !n.is_number_unsigned())
        return n.get<qint64>();
    // An unsigned value beyond the signed range falls through to the double check below, and being
    // at least 2^63 it gives 0.
    if (n.is_number_unsigned() && n.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(n.get<quint64>());
    const double d = n.get<double>();
    constexpr double limit = 9223372036854775808.0;
    // limit is 2^63; 3.0 gives 3, while 2.5, infinity, NaN and 1e19 all give 0.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -limit && d < limit)
        return qint64(d);
    return 0;
}

} // namespace

std::string utf8(const QString& text)
{
    // Text without a lone surrogate converts in one call.
    if (QStringView(text).isValidUtf16())
        return text.toStdString();
    std::string out;
    // At most three bytes per UTF-16 unit: a surrogate pair of two units gives four bytes.
    out.reserve(size_t(text.size()) * 3);
    const auto append = [&](QStringView part) {
        const QByteArray bytes = part.toUtf8();
        out.append(bytes.constData(), size_t(bytes.size()));
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A proper pair stays in the current run and is encoded by toUtf8 with the rest of it.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(u))
            continue;
        append(QStringView(text).mid(start, i - start));
        // Encodes the surrogate as if it were a code point: 0xD800 gives ED A0 80, which
        // isSurrogateAt and surrogateAt read back.
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
        start = i + 1;
    }
    append(QStringView(text).mid(start));
    return out;
}

QString qstring(std::string_view text)
{
    // With no 0xED byte there can be no surrogate form, so the text decodes in one call; otherwise
    // the scan starts at the first 0xED.
    const auto* ed = static_cast<const char*>(std::memchr(text.data(), 0xED, text.size()));
    if (!ed)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString out;
    size_t start = 0;
    for (size_t i = size_t(ed - text.data()); i < text.size(); ++i) {
        if (!isSurrogateAt(text, i))
            continue;
        // The bytes before the form decode normally, and the form itself becomes the single unit
        // it stands for.
        out += QString::fromUtf8(text.data() + start, qsizetype(i - start));
        out += QChar(surrogateAt(text, i));
        i += 2;
        start = i + 1;
    }
    out += QString::fromUtf8(text.data() + start, qsizetype(text.size() - start));
    return out;
}

QByteArray toJson(const ordered_json& value)
{
    QByteArray out;
    write(out, value);
    return out;
}

bool appendString(QByteArray& out, const QString& text)
{
    // Printable ASCII, most ids, names and paths: copied in one pass, no text made on the way.
    const qsizetype at = out.size();
    const qsizetype n = text.size();
    // Reserves both quotes and one byte per unit up front, then writes straight into the buffer.
    out.resize(at + n + 2);
    char* to = out.data() + at;
    *to++ = '"';
    const QChar* from = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = from[i].unicode();
        if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') {
            // A unit that needs an escape or multi-byte UTF-8 discards the partial bytes,
            // restoring out to its earlier size, and the whole text goes through the general path.
            out.truncate(at);
            writeString(out, utf8(text));
            return false;
        }
        to[i] = char(u);
    }
    to[n] = '"';
    return true;
}

void appendString(QByteArray& out, std::string_view utf8)
{
    writeString(out, utf8);
}

std::optional<ordered_json> parse(const QByteArray& text)
{
    Builder builder;
    bool ok = false;
    try {
        // Builder returns false on a syntax error or too deep nesting, which makes sax_parse
        // return false; an exception thrown while parsing also counts as failure.
        ok = ordered_json::sax_parse(text.constData(), text.constData() + text.size(), &builder);
    } catch (const std::exception&) {
        ok = false;
    }
    // Both a successful parse and a complete top-level value are needed.
    if (!ok || !builder.done)
        return std::nullopt;
    return std::move(builder.root);
}

std::optional<ordered_json> parseObject(const QByteArray& text)
{
    std::optional<ordered_json> value = parse(text);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

const ordered_json* find(const ordered_json& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    // Linear in the number of members, returning the first member with that key.
    for (const auto& [name, member] : value.get_ref<const ordered_json::object_t&>()) {
        if (name == key)
            return &member;
    }
    return nullptr;
}

ordered_json* find(ordered_json& value, std::string_view key)
{
    return const_cast<ordered_json*>(find(std::as_const(value), key));
}

const ordered_json& member(const ordered_json& value, std::string_view key)
{
    // A shared null for absent members, so the returned reference stays valid after the call.
    static const ordered_json none;
    const ordered_json* found = find(value, key);
    return found ? *found : none;
}

QString text(const ordered_json& value)
{
    return value.is_string() ? qstring(value.get_ref<const std::string&>()) : QString();
}

bool sameValue(const ordered_json& a, const ordered_json& b)
{
    // Numbers compare as doubles and by integer part, so 1 equals 1.0, but 9007199254740993 and
    // 9007199254740992, equal once converted to double, differ as integers.
    if (a.is_number() && b.is_number())
        return a.get<double>() == b.get<double>() && integerPart(a) == integerPart(b);
    if (a.type() != b.type())
        return false;
    if (a.is_array()) {
        const auto& x = a.get_ref<const ordered_json::array_t&>();
        const auto& y = b.get_ref<const ordered_json::array_t&>();
        // Arrays of different lengths are unequal; items compare pairwise in order.
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameValue);
    }
    if (!a.is_object())
        return a == b;
    const auto& x = a.get_ref<const ordered_json::object_t&>();
    const auto& y = b.get_ref<const ordered_json::object_t&>();
    // With equal sizes, equality needs every member of a to be found in b with the same value.
    if (x.size() != y.size())
        return false;
    // Small objects are searched member by member; larger ones hash b's keys once.
    if (x.size() < indexFrom) {
        for (const auto& [key, value] : x) {
            const ordered_json* theirs = find(b, key);
            if (!theirs || !sameValue(value, *theirs))
                return false;
        }
        return true;
    }
    // The views point into b's keys, which outlive this call.
    std::unordered_map<std::string_view, const ordered_json*> theirs;
    theirs.reserve(y.size());
    for (const auto& [key, value] : y)
        theirs.emplace(key, &value);
    for (const auto& [key, value] : x) {
        const auto it = theirs.find(key);
        if (it == theirs.end() || !sameValue(value, *it->second))
            return false;
    }
    return true;
}

QJsonValue toQt(const ordered_json& value)
{
    switch (value.type()) {
    case ordered_json::value_t::boolean: return value.get<bool>();
    case ordered_json::value_t::number_integer: return value.get<qint64>();
    // Above qint64's range the number goes to Qt as a double.
    case ordered_json::value_t::number_unsigned: {
        const auto n = value.get<quint64>();
        if (n <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(n);
        return double(n);
    }
    case ordered_json::value_t::number_float: return value.get<double>();
    // Goes through text, so a surrogate's three-byte form comes back as the single unit.
    case ordered_json::value_t::string: return text(value);
    case ordered_json::value_t::object: {
        QJsonObject o;
        for (const auto& [key, member] : value.get_ref<const ordered_json::object_t&>())
            o.insert(qstring(key), toQt(member));
        return o;
    }
    case ordered_json::value_t::array: {
        QJsonArray a;
        for (const ordered_json& item : value.get_ref<const ordered_json::array_t&>())
            a.append(toQt(item));
        return a;
    }
    default: return QJsonValue::Null;
    }
}

ordered_json fromQt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
        // Qt keeps whole numbers as integers, and writes them so.
        const QCborValue number = QCborValue::fromJsonValue(value);
        if (number.isInteger())
            return number.toInteger();
        return value.toDouble();
    }
    // Converted through the QString serializer, so a lone surrogate keeps its three-byte form.
    case QJsonValue::String: return value.toString();
    case QJsonValue::Object: {
        ordered_json o = ordered_json::object();
        const QJsonObject obj = value.toObject();
        auto& members = o.get_ref<ordered_json::object_t&>();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            members.emplace_back(utf8(it.key()), fromQt(it.value()));
        return o;
    }
    case QJsonValue::Array: {
        ordered_json a = ordered_json::array();
        for (const QJsonValue& item : value.toArray())
            a.push_back(fromQt(item));
        return a;
    }
    default: return nullptr;
    }
}

// object must hold an object, since get_ref throws otherwise; if a key repeats, emplace keeps its
// first position.
MemberIndex::MemberIndex(ordered_json& object) : m_members(object.get_ref<ordered_json::object_t&>())
{
    m_positions.reserve(m_members.size());
    for (size_t i = 0; i < m_members.size(); ++i)
        m_positions.emplace(m_members.begin()[i].first, i);
}

ordered_json* MemberIndex::find(const std::string& key)
{
    const auto it = m_positions.find(key);
    // The pointer refers into the member vector, so an append in set can move what it points at.
    return it == m_positions.end() ? nullptr : &m_members.begin()[it->second].second;
}

void MemberIndex::set(const std::string& key, ordered_json value)
{
    // The candidate position is the current size: for a new key it is kept and the member appended
    // there; for an existing key the stored position is used and its value replaced.
    const auto [it, added] = m_positions.emplace(key, m_members.size());
    if (added)
        m_members.emplace_back(key, std::move(value));
    else
        m_members.begin()[it->second].second = std::move(value);
}

MemberLookup::MemberLookup(const ordered_json& object)
{
    // A non-object leaves the map empty, so every find returns none.
    if (!object.is_object())
        return;
    const auto& members = object.get_ref<const ordered_json::object_t&>();
    m_members.reserve(members.size());
    // The views and pointers refer into the object, which must outlive this lookup and stay
    // unchanged; a repeated key maps to its first member.
    for (const auto& [key, value] : members)
        m_members.emplace(key, &value);
}

const ordered_json* MemberLookup::find(std::string_view key) const
{
    const auto it = m_members.find(key);
    return it == m_members.end() ? nullptr : it->second;
}

} // namespace JsonText
