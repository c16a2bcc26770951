#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One signed-in session of the account, as the hosted service lists it.
struct AccountSession {
    QString id;
    bool current = false;
    std::optional<QString> userAgent; // non-empty when present
    QString ip;                       // "" when the service gives none
    std::optional<qint64> lastSeenMs;
};

// The account's security overview: what the security card shows.
struct AccountSecurity {
    bool emailVerified = false;
    std::optional<qint64> passwordChangedMs;
    QList<AccountSession> sessions;
    qint64 trustedDevices = 0;

    // Lenient: a member of another type reads as absent, a session that is no object is left out.
    static AccountSecurity fromJson(const QJsonObject& json);
};
