#pragma once

#include <QString>
#include <stdexcept>

// A failed exchange with a remote peer: no connection, a time limit passed, a refused address
// or an answer that is not what was asked for. The message is the text callers show or log.
class NetworkError : public std::runtime_error {
public:
    enum class Kind { Connection, Timeout, Status, Format, Address };

    NetworkError(Kind kind, const QString& message, int status = 0)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_status(status)
    {}

    Kind kind() const { return m_kind; }
    bool timedOut() const { return m_kind == Kind::Timeout; }
    int status() const { return m_status; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
    int m_status;
};
