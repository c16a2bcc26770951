#pragma once

#include <QString>
#include <optional>

#include "models/account/AppUser.h"

// The outcome of a sign-in, a registration or the start of an e-mail change: either the user is
// signed in, or a mailed 6-digit code must be entered next for `challenge`.
struct AuthStep {
    std::optional<AppUser> user;
    std::optional<QString> challenge;
    // Where the code was sent, as the service shows it.
    std::optional<QString> email;
};
