#pragma once

#include <QObject>

// The counter that liked-song and playlist edits raise. Its value means nothing beyond
// "something changed": listeners reload what they show.
class LibraryChanges : public QObject {
    Q_OBJECT
public:
    explicit LibraryChanges(QObject* parent = nullptr) : QObject(parent) {}

    int value() const { return m_value; }
    void bump();

Q_SIGNALS:
    void changed(int value);

private:
    int m_value = 0;
};
