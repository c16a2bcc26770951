#pragma once

#include <QString>

#include "services/common/KeyedError.h"

// A failed song search, as the text of a localisation key: "dl_search_error", "dl_err_timeout",
// "dl_spotify_bad_keys" or "dl_search_too_large".
class MusicSearchException : public KeyedError {
public:
    using KeyedError::KeyedError;
};
