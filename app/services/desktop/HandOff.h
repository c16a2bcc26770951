#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What the program hands to the user and does not wait for: the update installer, the file
// browser on a folder, a web address in the browser. On Windows each starts as a child of the
// desktop shell, so closing the program (which ends its own descendants) leaves it running.
class HandOff {
public:
    static bool start(const QString& program, const QStringList& arguments);
    // Only http and https addresses are opened; anything else answers false.
    static bool openWebAddress(const QUrl& address);
};
