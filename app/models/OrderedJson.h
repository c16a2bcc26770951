#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

// A JSON value whose objects keep their members in insertion order (QJsonObject sorts them).
// Used wherever the written text has a fixed member order: stored records, bodies for peers.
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

    // Object: replaces the member in place, or appends it.
    OrderedJson& insert(const QString& key, OrderedJson value);
    // Array: appends.
    OrderedJson& append(OrderedJson value);

    // Compact JSON text.
    QByteArray toJson() const;
    QString toJsonText() const { return QString::fromUtf8(toJson()); }
    QJsonValue toJsonValue() const;

private:
    enum class Kind { Leaf, Object, Array };
    void write(QByteArray& out) const;

    Kind m_kind = Kind::Leaf;
    QJsonValue m_leaf = QJsonValue::Null;
    std::vector<QString> m_keys;
    std::vector<OrderedJson> m_values;
};
