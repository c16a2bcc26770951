#pragma once

// The platform file dialog behind MusicFolderService's import.
class AudioFilePicker {
public:
    // Makes MusicFolderService::importFromPicker open the file dialog for one or more files.
    static void install();
};
