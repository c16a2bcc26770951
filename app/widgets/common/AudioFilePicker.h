#pragma once

#include "services/library/MusicFolderService.h"

// The platform file dialog behind MusicFolderService's import.
class AudioFilePicker {
public:
    // Opens the file dialog for one or more files with the offered extensions.
    static MusicFolderService::FilePicker dialog();
};
