#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "services/updates/ReleaseNotes.h"

// A newer version that the hosted service offers.
struct UpdateInfo {
    QString latest;
    // The installer's address or a download page.
    QString url;
    // A short note per language code.
    QMap<QString, QString> notes;
    // The notes of the versions that the update brings, in the answer's order.
    QList<ReleaseNotes> changes;
    // The installer's SHA-256 digest as hexadecimal text.
    std::optional<QString> sha256;
};
