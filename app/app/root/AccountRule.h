#pragma once

#include <QString>
#include <optional>

#include "models/account/AppUser.h"

// When the signed-in account changes to a user not seen last, that user gets a profile of its
// own and library sync follows it. Signing out changes nothing; the last user is kept.
class AccountRule {
public:
    // The user id to bind, or none when nothing is to be done.
    std::optional<QString> next(const std::optional<AppUser>& user)
    {
        if (!user || user->id.isEmpty() || user->id == m_lastUserId)
            return std::nullopt;
        m_lastUserId = user->id;
        return user->id;
    }
    const std::optional<QString>& lastUserId() const { return m_lastUserId; }

private:
    std::optional<QString> m_lastUserId;
};
