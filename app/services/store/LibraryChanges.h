#pragma once

#include <QObject>

// The process-wide counter that liked-song and playlist edits raise. Its value means nothing
// beyond "something changed": listeners reload what they show.
class LibraryChanges : public QObject {
    Q_OBJECT
public:
    static LibraryChanges& instance();

    int value() const { return m_value; }
    void bump();

Q_SIGNALS:
    void changed(int value);

private:
    LibraryChanges() = default;
    int m_value = 0;
};
