#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One crash report from any installation, as the hosted service lists it for staff. Text members
// hold any value written out ("" when absent), so a number or a list still shows as it came.
struct CrashReport {
    QString id;
    QString message;
    QString stack;
    QString platform;
    QString version;
    QString count;
    std::optional<QString> user; // none when absent or null
    std::optional<qint64> lastAtMs;

    // Lenient: nothing in a report makes it unreadable.
    static CrashReport fromJson(const QJsonObject& json);
};
