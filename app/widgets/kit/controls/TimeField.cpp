/*
 * Builds the time editor from two wrapping spin boxes in a fixed left-to-right row: hours 0–23 and
 * minutes 0–59, with a colon label between them and stretches on both ends to centre them. Focus
 * given to the widget goes to the hours box, and time() and setTime() read and write the two boxes
 * directly.
 */
#include "widgets/kit/controls/TimeField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"

namespace {

constexpr int digitsPx = 24;

// A spin box that shows two digits in C-locale numerals and has no arrow buttons; wrapping turns a
// step up from 59 into 00.
class TwoDigits : public QSpinBox {
public:
    TwoDigits(int maximum, QWidget* parent) : QSpinBox(parent)
    {
        setRange(0, maximum);
        setWrapping(true);
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setAlignment(Qt::AlignCenter);
        setLocale(QLocale::c());
        setFont(Fonts::text(digitsPx, 600));
        setStyleSheet(Kit::fieldStyle(QStringLiteral("QSpinBox"), Kit::accent(parent)));
    }

protected:
    // Pads to a width of 2 with '0': 7 is shown as "07".
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

} // namespace

TimeField::TimeField(QTime time, QWidget* parent)
    : QWidget(parent), m_hours(new TwoDigits(23, this)), m_minutes(new TwoDigits(59, this))
{
    // Keeps hours before minutes even inside a right-to-left window.
    setLayoutDirection(Qt::LeftToRight);
    m_hours->setObjectName(QStringLiteral("timeHours"));
    m_minutes->setObjectName(QStringLiteral("timeMinutes"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(Fonts::text(digitsPx, 600));
    row->addStretch(1);
    row->addWidget(m_hours);
    row->addWidget(colon);
    row->addWidget(m_minutes);
    row->addStretch(1);
    setFocusProxy(m_hours);
    setTime(time);
}

QTime TimeField::time() const
{
    return QTime(m_hours->value(), m_minutes->value());
}

void TimeField::setTime(QTime time)
{
    // An invalid time shows as 00:00.
    m_hours->setValue(time.isValid() ? time.hour() : 0);
    m_minutes->setValue(time.isValid() ? time.minute() : 0);
}
