/*
 * Builds the hosted-service error. The public constructor passes peer false, so the key is a
 * localisation key; fromPeer passes true for the service's own text. Both keep the expiry flag,
 * status and decoded body.
 */
#include "services/accounts/AccountException.h"

AccountException::AccountException(
    const QString& key, bool isExpired, std::optional<int> statusCode, std::optional<nlohmann::ordered_json> answer)
    : AccountException(key, false, isExpired, statusCode, std::move(answer))
{}

AccountException::AccountException(const QString& key, bool peer, bool isExpired, std::optional<int> statusCode,
    std::optional<nlohmann::ordered_json> answer)
    : KeyedError(key, peer), expired(isExpired), status(statusCode), body(std::move(answer))
{}

AccountException AccountException::fromPeer(
    const QString& text, bool isExpired, std::optional<int> statusCode, std::optional<nlohmann::ordered_json> answer)
{
    return AccountException(text, true, isExpired, statusCode, std::move(answer));
}
