#pragma once

#include <QObject>

// Tells that a setting changed: one preference in the store (one per watched key), or the value
// a StoredSetting holds.
class SettingNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};
