#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One feedback or support message, as the hosted service lists it for staff. Text members hold
// any value written out ("" when absent).
struct FeedbackItem {
    QString id;
    QString topic; // "other" when absent or null
    QString name;
    std::optional<QString> user;  // none when absent or null
    std::optional<QString> email; // none when absent or null
    QString message;
    std::optional<qint64> createdAtMs;

    // Lenient: nothing in an item makes it unreadable.
    static FeedbackItem fromJson(const QJsonObject& json);
};
