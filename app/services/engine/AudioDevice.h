#pragma once

#include <QString>

// An audio output device as the engine names it ("auto" is the engine's own choice).
struct AudioDevice {
    QString name;
    QString description;

    bool operator==(const AudioDevice&) const = default;
};
