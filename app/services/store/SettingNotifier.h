#pragma once

#include <QObject>

// Tells that one preference was written or removed with a change; the store makes one per
// watched key.
class SettingNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};
