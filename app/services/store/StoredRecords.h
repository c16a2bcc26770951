#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <optional>

#include "models/json/JsonRead.h"

// A stored JSON list of records. Absent, broken, not a list, or an element of the wrong shape:
// an empty list (no error reaches the caller). Elements that are not objects are skipped.
template <typename Record>
QList<Record> readStoredRecords(const QByteArray& utf8)
{
    const QJsonDocument doc = QJsonDocument::fromJson(utf8);
    if (!doc.isArray())
        return {};
    QList<Record> records;
    try {
        for (const QJsonValue& v : doc.array()) {
            if (v.isObject())
                records.append(Record::fromJson(v.toObject()));
        }
    } catch (const JsonFormatError&) {
        return {};
    }
    return records;
}

template <typename Record>
QList<Record> readStoredRecords(const std::optional<QString>& text)
{
    if (!text)
        return {};
    return readStoredRecords<Record>(text->toUtf8());
}
