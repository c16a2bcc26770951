#include "services/accounts/AccountException.h"

AccountException::AccountException(
    QString errorText, bool isExpired, std::optional<int> statusCode, std::optional<nlohmann::ordered_json> answer)
    : std::runtime_error(errorText.toStdString()), error(std::move(errorText)), expired(isExpired), status(statusCode),
      body(std::move(answer))
{}
