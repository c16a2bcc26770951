#pragma once

#include <QDateTime>
#include <functional>

// The local time the Home page and the listening summary read (the greeting's hour, the
// current year): the system clock unless whoever builds the page hands it another.
class HomeClock {
public:
    using Source = std::function<QDateTime()>;

    HomeClock() = default;
    explicit HomeClock(Source source) : m_source(std::move(source)) {}

    QDateTime now() const { return m_source ? m_source() : QDateTime::currentDateTime(); }
    int hour() const { return now().time().hour(); }
    int year() const { return now().date().year(); }

private:
    Source m_source;
};
