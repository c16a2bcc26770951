#pragma once

#include <QString>

// Shows a folder in the desktop's file browser.
class FolderOpener {
public:
    // True once the browser has started (it is not waited for); false on any failure.
    static bool open(const QString& path);
    // The program and its one argument for `path`.
    static QString program();
    static QString argumentFor(const QString& path);
};
