#pragma once

// The platform file dialog behind DownloadService's import.
class AudioFilePicker {
public:
    // Makes DownloadService::importFromPicker open the file dialog for one or more files.
    static void install();
};
