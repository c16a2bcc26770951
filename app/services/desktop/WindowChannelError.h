/*
 * Carries a failed window-channel call as an exception whose what() text is built once, in the
 * constructor, from the kind and method and, for Error only, the code and message; each part can
 * also be read through its own getter.
 */
#pragma once

#include <QString>
#include <stdexcept>

// A window-channel call that did not succeed: no host, a host error, or a method the host
// does not implement.
class WindowChannelError : public std::runtime_error {
public:
    enum class Kind { NoHost, Error, NotImplemented };

    // describe runs in the base initializer, before the members take the moved strings, so it
    // still reads the parameters.
    WindowChannelError(Kind kind, QString method, QString code = {}, QString message = {})
        : std::runtime_error(describe(kind, method, code, message).toStdString()), m_kind(kind),
          m_method(std::move(method)), m_code(std::move(code)), m_message(std::move(message))
    {}

    Kind kind() const { return m_kind; }
    QString method() const { return m_method; }
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    static QString describe(Kind kind, const QString& method, const QString& code, const QString& message)
    {
        switch (kind) {
        case Kind::NoHost: return QStringLiteral("window channel: no host for \"%1\"").arg(method);
        case Kind::NotImplemented: return QStringLiteral("window channel: \"%1\" not implemented").arg(method);
        case Kind::Error: break;
        }
        // Only Error reaches here; with an empty code and message the two trailing spaces are
        // trimmed, leaving the text ending in failed:.
        return QStringLiteral("window channel: \"%1\" failed: %2 %3").arg(method, code, message).trimmed();
    }

    Kind m_kind;
    QString m_method;
    QString m_code;
    QString m_message;
};
