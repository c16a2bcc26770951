#include "services/accounts/AccountException.h"

AccountException::AccountException(
    const QString& key, bool isExpired, std::optional<int> statusCode, std::optional<nlohmann::ordered_json> answer)
    : KeyedError(key), expired(isExpired), status(statusCode), body(std::move(answer))
{}
