#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

// A JSON value whose objects keep their members in insertion order (QJsonObject sorts them).
// Used wherever the member order matters: stored records, bodies for peers, and documents read
// back with OrderedJsonReader and changed in place. Large objects keep a hash of their keys, so
// member look-ups stay quick however many members there are.
class OrderedJson {
public:
    OrderedJson() = default; // null
    OrderedJson(const QJsonValue& leaf);
    OrderedJson(const QString& text) : OrderedJson(QJsonValue(text)) {}
    OrderedJson(const char* text) : OrderedJson(QJsonValue(QString::fromUtf8(text))) {}
    OrderedJson(bool b) : OrderedJson(QJsonValue(b)) {}
    OrderedJson(int n) : OrderedJson(QJsonValue(n)) {}
    OrderedJson(qint64 n) : OrderedJson(QJsonValue(n)) {}
    OrderedJson(double d) : OrderedJson(QJsonValue(d)) {}

    static OrderedJson object(std::initializer_list<std::pair<QString, OrderedJson>> members = {});
    static OrderedJson array(std::vector<OrderedJson> items = {});
    // Objects and arrays converted member by member (object members in QJsonObject's order).
    static OrderedJson fromJsonValue(const QJsonValue& value);

    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isNull() const { return m_kind == Kind::Leaf && m_leaf.isNull(); }
    bool isString() const { return m_kind == Kind::Leaf && m_leaf.isString(); }
    bool isBool() const { return m_kind == Kind::Leaf && m_leaf.isBool(); }
    bool isNumber() const { return m_kind == Kind::Leaf && m_leaf.isDouble(); }
    // True only for the JSON boolean true.
    bool isTrue() const { return isBool() && m_leaf.toBool(); }
    // The leaf value (null for objects and arrays).
    QJsonValue leaf() const { return m_kind == Kind::Leaf ? m_leaf : QJsonValue(QJsonValue::Null); }
    // The text of a string leaf, else "".
    QString toString() const { return isString() ? m_leaf.toString() : QString(); }

    // Members of an object or items of an array; 0 for a leaf.
    qsizetype size() const { return qsizetype(m_values.size()); }
    // Object members by position (0 <= i < size()).
    const QString& keyAt(qsizetype i) const { return m_keys[size_t(i)]; }
    // Object members or array items by position.
    const OrderedJson& at(qsizetype i) const { return m_values[size_t(i)]; }
    OrderedJson& at(qsizetype i) { return m_values[size_t(i)]; }

    // Object: the member, or null when absent (or when this is not an object).
    const OrderedJson* find(const QString& key) const;
    OrderedJson* find(const QString& key);
    bool contains(const QString& key) const { return find(key) != nullptr; }
    // A copy of the member, null when absent.
    OrderedJson value(const QString& key) const;
    // Object: removes the member; true when there was one.
    bool remove(const QString& key);

    // Object: replaces the member in place, or appends it.
    OrderedJson& insert(const QString& key, OrderedJson value);
    // Array: appends.
    OrderedJson& append(OrderedJson value);

    // Same value: objects with the same members whatever their order, arrays item by item,
    // numbers by value (1 equals 1.0).
    bool operator==(const OrderedJson& other) const;
    bool operator!=(const OrderedJson& other) const { return !(*this == other); }

    // Compact JSON text.
    QByteArray toJson() const;
    // Appends `text` as a JSON string, byte for byte as toJson writes a text value. True when
    // the text was printable ASCII with nothing to escape.
    static bool writeText(QByteArray& out, const QString& text);
    QString toJsonText() const { return QString::fromUtf8(toJson()); }
    QJsonValue toJsonValue() const;

private:
    enum class Kind { Leaf, Object, Array };
    void write(QByteArray& out) const;
    qsizetype indexOf(const QString& key) const;
    void buildIndex() const;

    Kind m_kind = Kind::Leaf;
    QJsonValue m_leaf = QJsonValue::Null;
    std::vector<QString> m_keys;
    std::vector<OrderedJson> m_values;
    // Key -> position for larger objects; valid only while m_indexed.
    mutable QHash<QString, qsizetype> m_index;
    mutable bool m_indexed = false;
};
