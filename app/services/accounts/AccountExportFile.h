#pragma once

#include <QByteArray>
#include <QString>

#include "models/json/JsonText.h"

// The account-data export on disk: "tavix-music-data-" + milliseconds + ".json" in the downloads
// folder (the documents folder when there is none), as JSON indented by two spaces with the
// members in the service's order.
class AccountExportFile {
public:
    // The downloads folder when it exists, else the documents folder (made when missing).
    static QString folder();
    static QString fileName(qint64 epochMs);
    // Two spaces per level, members in their order, ": " after a key.
    static QByteArray indented(const nlohmann::ordered_json& value);
    // Writes through a temporary file and returns the full path; throws std::runtime_error when
    // the folder cannot be made or the file cannot be written or committed.
    static QString write(const nlohmann::ordered_json& value, const QString& folder, qint64 epochMs);
};
