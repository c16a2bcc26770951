#pragma once

#include <QString>

#include "services/common/KeyedError.h"

// A download failure the downloader shows as the text of a localisation key: "dl_err_bad_link",
// "dl_err_spotify", "dl_err_empty", "dl_err_not_found", "dl_err_no_audio", "dl_err_timeout".
class SongDownloaderException : public KeyedError {
public:
    using KeyedError::KeyedError;
};
