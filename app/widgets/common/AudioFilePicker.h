#pragma once

#include "services/library/DownloadService.h"

// The platform file dialog behind DownloadService's import.
class AudioFilePicker {
public:
    // Opens the file dialog for one or more files with the offered extensions.
    static DownloadService::FilePicker dialog();
};
