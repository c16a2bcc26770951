#pragma once

#include <QTime>
#include <QWidget>

class QSpinBox;

// Hours and minutes as two fields ("07" : "30"), each with two digits, typed or stepped with the
// arrows. A clock reads left to right and in Western digits in every language, as the program
// writes times elsewhere; Qt's time edit turns its sections round in a right-to-left window.
class TimeField : public QWidget {
    Q_OBJECT
public:
    explicit TimeField(QTime time, QWidget* parent = nullptr);

    QTime time() const;
    void setTime(QTime time);
    QSpinBox* hours() const { return m_hours; }
    QSpinBox* minutes() const { return m_minutes; }

private:
    QSpinBox* m_hours;
    QSpinBox* m_minutes;
};
