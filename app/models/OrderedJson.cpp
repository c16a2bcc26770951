/*
 * Builds JSON values that keep object members in insertion order, and writes them as compact text.
 * Objects hold parallel key and value vectors, arrays use only the value vector, and leaves wrap a
 * QJsonValue. insert and append first turn a value of another kind into an empty object or array.
 * write recurses through the tree and lets Qt render each leaf and key, while toJsonValue converts
 * back to Qt's types, where member order is lost.
 */
#include "models/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Goes through fromJsonValue, so an object or array QJsonValue still becomes an object or array
// node, not a leaf.
OrderedJson::OrderedJson(const QJsonValue& leaf)
{
    *this = fromJsonValue(leaf);
}

OrderedJson OrderedJson::object(std::initializer_list<std::pair<QString, OrderedJson>> members)
{
    OrderedJson o;
    o.m_kind = Kind::Object;
    // Goes through insert, so a repeated key keeps its first position and takes the last value:
    // a:1, b:2, a:3 gives {"a":3,"b":2}.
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
    // An undefined value is stored as null, so it writes as null.
    leaf.m_leaf = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    return leaf;
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    // Any non-object, including a leaf or a filled array, is reset to an empty object first and
    // loses what it held.
    if (m_kind != Kind::Object) {
        *this = object();
    }
    // A linear search over the keys, so each insert costs time in proportion to the member count.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_values[i] = std::move(value);
            return *this;
        }
    }
    m_keys.push_back(key);
    m_values.push_back(std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    if (m_kind != Kind::Array)
        *this = array();
    m_values.push_back(std::move(value));
    return *this;
}

namespace {
// Qt writes only whole documents; a one-element array yields the leaf's exact text.
void writeLeaf(QByteArray& out, const QJsonValue& leaf)
{
    // The string hi gives ["hi"], and dropping the first and last byte, the brackets, leaves "hi"
    // with Qt's quoting and escaping.
    const QByteArray wrapped = QJsonDocument(QJsonArray { leaf }).toJson(QJsonDocument::Compact);
    out.append(wrapped.constData() + 1, wrapped.size() - 2);
}
} // namespace

void OrderedJson::write(QByteArray& out) const
{
    switch (m_kind) {
    case Kind::Leaf:
        writeLeaf(out, m_leaf);
        break;
    case Kind::Object:
        out.append('{');
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (i)
                out.append(',');
            // Keys are written as JSON strings through the same path as leaves, so they are quoted
            // and escaped like values.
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
    case Kind::Leaf:
        return m_leaf;
    // QJsonObject orders members by key, so the insertion order is lost here.
    case Kind::Object: {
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
    // No Kind value reaches this; it gives an undefined QJsonValue.
    return {};
}
