#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// The account's download allowance as the hosted service reports it.
struct DownloadQuota {
    bool premium = false;
    std::optional<QDateTime> premiumUntil;
    qint64 used = 0;
    std::optional<qint64> limit;
    std::optional<qint64> remaining;
    qint64 adsLeft = 0;
    qint64 adBonus = 0;
    qint64 freeDaily = 5;
    std::optional<QString> role;
    bool unlimited = false;

    // Throws JsonFormatError when "role" or "premiumUntil" is not text.
    static DownloadQuota fromJson(const QJsonObject& json);
};
