/*
 * Implements a JSON tree that keeps object members in insertion order: a node is a leaf holding a
 * QJsonValue, an object with parallel vectors of keys and values, or an array of values. Key
 * look-ups scan while an object has fewer than 16 members; from 16 on they use a QHash built on
 * first need, which insert keeps current and remove drops. Text output walks the tree and writes
 * each leaf and key with Qt's own writer, or with a direct path giving the same bytes, so the
 * result matches what QJsonDocument writes for the same value.
 */
#include "models/json/OrderedJson.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Converts objects and arrays recursively instead of storing them as a single leaf.
OrderedJson::OrderedJson(const QJsonValue& leaf)
{
    *this = fromJsonValue(leaf);
}

OrderedJson OrderedJson::object(std::initializer_list<std::pair<QString, OrderedJson>> members)
{
    OrderedJson o;
    o.m_kind = Kind::Object;
    // Goes through insert, so a key listed twice keeps its first place and takes the last value.
    for (const auto& [key, value] : members)
        o.insert(key, value);
    return o;
}

OrderedJson OrderedJson::array(std::vector<OrderedJson> items)
{
    OrderedJson a;
    a.m_kind = Kind::Array;
    a.m_values = std::move(items);
    return a;
}

OrderedJson OrderedJson::fromJsonValue(const QJsonValue& value)
{
    if (value.isObject()) {
        OrderedJson o = object();
        const QJsonObject obj = value.toObject();
        // Members arrive in QJsonObject's sorted order, which becomes this object's order.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.insert(it.key(), fromJsonValue(it.value()));
        return o;
    }
    if (value.isArray()) {
        OrderedJson a = array();
        for (const QJsonValue& v : value.toArray())
            a.append(fromJsonValue(v));
        return a;
    }
    OrderedJson leaf;
    // Undefined is stored as null, so a leaf only ever holds a JSON value.
    leaf.m_leaf = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    return leaf;
}

namespace {
// Below this many members a scan beats hashing.
constexpr size_t kIndexFrom = 16;
} // namespace

// Const so that look-ups can build it; the hash and the flag are mutable.
void OrderedJson::buildIndex() const
{
    m_index.clear();
    m_index.reserve(qsizetype(m_keys.size()));
    for (size_t i = 0; i < m_keys.size(); ++i)
        m_index.insert(m_keys[i], qsizetype(i));
    m_indexed = true;
}

qsizetype OrderedJson::indexOf(const QString& key) const
{
    if (m_kind != Kind::Object)
        return -1;
    // Below 16 keys a plain scan with no index kept; from 16 on the index is built on the first
    // look-up and reused.
    if (m_keys.size() < kIndexFrom) {
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == key)
                return qsizetype(i);
        }
        return -1;
    }
    if (!m_indexed)
        buildIndex();
    return m_index.value(key, -1);
}

const OrderedJson* OrderedJson::find(const QString& key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_values[size_t(i)];
}

OrderedJson* OrderedJson::find(const QString& key)
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_values[size_t(i)];
}

OrderedJson OrderedJson::value(const QString& key) const
{
    const OrderedJson* member = find(key);
    return member ? *member : OrderedJson();
}

bool OrderedJson::remove(const QString& key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    // Erasing shifts every later position, so the index is dropped and rebuilt on the next look-up
    // rather than patched.
    m_keys.erase(m_keys.begin() + i);
    m_values.erase(m_values.begin() + i);
    m_indexed = false;
    m_index.clear();
    return true;
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    // A leaf or array becomes an empty object first, losing its contents.
    if (m_kind != Kind::Object) {
        *this = object();
    }
    const qsizetype i = indexOf(key);
    // An existing key keeps its position; only its value changes.
    if (i >= 0) {
        m_values[size_t(i)] = std::move(value);
        return *this;
    }
    m_keys.push_back(key);
    m_values.push_back(std::move(value));
    // Without a built index there is nothing to update; indexOf builds it once there are 16 keys.
    if (m_indexed)
        m_index.insert(key, qsizetype(m_keys.size() - 1));
    return *this;
}

bool OrderedJson::operator==(const OrderedJson& other) const
{
    // Kinds and sizes first; both sizes are 0 for leaves.
    if (m_kind != other.m_kind || m_values.size() != other.m_values.size())
        return false;
    switch (m_kind) {
    case Kind::Leaf:
        // Numbers compare by double and by toInteger, so 1 equals 1.0, while two large integers
        // that round to the same double differ.
        if (m_leaf.isDouble() && other.m_leaf.isDouble())
            return m_leaf.toDouble() == other.m_leaf.toDouble() && m_leaf.toInteger() == other.m_leaf.toInteger();
        return m_leaf == other.m_leaf;
    // Item by item, recursing through this operator.
    case Kind::Array: return m_values == other.m_values;
    case Kind::Object:
        // Keys are unique because every key goes through insert, so equal sizes plus each key
        // found in other with an equal value cover other's members too.
        for (size_t i = 0; i < m_keys.size(); ++i) {
            const OrderedJson* theirs = other.find(m_keys[i]);
            if (!theirs || !(*theirs == m_values[i]))
                return false;
        }
        return true;
    }
    return false;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    // A leaf or object becomes an empty array first.
    if (m_kind != Kind::Array)
        *this = array();
    m_values.push_back(std::move(value));
    return *this;
}

namespace {
// A text that Qt writes as its plain UTF-8 bytes between quotes: nothing to escape and no
// surrogate (a broken pair would be escaped).
bool isPlainText(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Non-ASCII characters pass, since Qt writes them as raw UTF-8; every surrogate, even one
        // in a proper pair, is sent to Qt's writer.
        if (u < 0x20 || u == u'"' || u == u'\\' || (u >= 0xD800 && u <= 0xDFFF))
            return false;
    }
    return true;
}

// Qt writes only whole documents; a one-element array yields the leaf's exact text. Plain
// texts, the bulk of every stored list, take a direct path with the same bytes.
void writeLeaf(QByteArray& out, const QJsonValue& leaf)
{
    if (leaf.isString()) {
        const QString text = leaf.toString();
        // Plain text needs no escape, so its UTF-8 between quotes is exactly what Qt writes.
        if (isPlainText(text)) {
            out.append('"');
            out.append(text.toUtf8());
            out.append('"');
            return;
        }
    }
    // A one-item array with its '[' and ']' dropped; 2.0 gives "[2]" and so "2".
    const QByteArray wrapped = QJsonDocument(QJsonArray{leaf}).toJson(QJsonDocument::Compact);
    out.append(wrapped.constData() + 1, wrapped.size() - 2);
}
} // namespace

bool OrderedJson::writeText(QByteArray& out, const QString& text)
{
    // Printable ASCII, most ids, names and paths: copied in one pass, no text made on the way.
    const qsizetype at = out.size();
    const qsizetype n = text.size();
    // Room for both quotes and one byte per unit, written straight into the buffer.
    out.resize(at + n + 2);
    char* to = out.data() + at;
    *to++ = '"';
    const QChar* from = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = from[i].unicode();
        if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') {
            // Restores out to its earlier size, then writes the whole text by the general rules;
            // non-ASCII text that is still plain skips building a QJsonValue.
            out.truncate(at);
            if (isPlainText(text)) {
                out.append('"');
                out.append(text.toUtf8());
                out.append('"');
            } else {
                writeLeaf(out, QJsonValue(text));
            }
            return false;
        }
        to[i] = char(u);
    }
    to[n] = '"';
    return true;
}

void OrderedJson::write(QByteArray& out) const
{
    switch (m_kind) {
    case Kind::Leaf: writeLeaf(out, m_leaf); break;
    case Kind::Object:
        out.append('{');
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (i)
                out.append(',');
            // Keys are written as string leaves, with the same escaping as values.
            writeLeaf(out, QJsonValue(m_keys[i]));
            out.append(':');
            m_values[i].write(out);
        }
        out.append('}');
        break;
    case Kind::Array:
        out.append('[');
        for (size_t i = 0; i < m_values.size(); ++i) {
            if (i)
                out.append(',');
            m_values[i].write(out);
        }
        out.append(']');
        break;
    }
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_kind) {
    case Kind::Leaf: return m_leaf;
    case Kind::Object: {
        // QJsonObject sorts its keys, so member order is lost here.
        QJsonObject o;
        for (size_t i = 0; i < m_keys.size(); ++i)
            o.insert(m_keys[i], m_values[i].toJsonValue());
        return o;
    }
    case Kind::Array: {
        QJsonArray a;
        for (const OrderedJson& v : m_values)
            a.append(v.toJsonValue());
        return a;
    }
    }
    // Not reached for any of the three kinds.
    return {};
}
