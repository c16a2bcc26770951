#pragma once

#include <QJsonObject>
#include <QString>

#include "models/OrderedJson.h"

// One music file of the local library, or a downloaded copy of a server song.
struct LocalSong {
    QString id;
    QString title;
    QString artist;
    QString album;
    QString path; // absolute path of the audio file

    OrderedJson toJson() const;
    // Throws JsonFormatError on a member of the wrong type.
    static LocalSong fromJson(const QJsonObject& json);
};
