#pragma once

#include <QString>
#include <optional>

#include "models/json/JsonText.h"
#include "services/common/KeyedError.h"

// The one error of the hosted-service calls. Its key is a localisation key ("err_timeout",
// "err_network", "err_server", "session_expired", "err_not_signed_in", "err_bad_response") or
// the service's own error text as it answered it ("limit_reached", ...). It never carries a
// token or a password.
class AccountException : public KeyedError {
public:
    explicit AccountException(const QString& key, bool expired = false, std::optional<int> status = std::nullopt,
        std::optional<nlohmann::ordered_json> body = std::nullopt);
    // The service's own error text, as it answered it.
    static AccountException fromPeer(
        const QString& text, bool expired, std::optional<int> status, std::optional<nlohmann::ordered_json> body);

    bool expired = false;
    // The answer's status code; none for time-outs, transport failures, dropped sessions and
    // client-side checks.
    std::optional<int> status;
    // The decoded answer object, members in the order the service sent them.
    std::optional<nlohmann::ordered_json> body;

private:
    AccountException(const QString& key, bool peer, bool expired, std::optional<int> status,
        std::optional<nlohmann::ordered_json> body);
};
