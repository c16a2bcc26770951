#pragma once

#include <QObject>
#include <QString>
#include <optional>

// A listenable text that may be absent, such as the settings section the command palette asks
// the settings page to open. Setting the value it already holds does not notify.
class OptionalText : public QObject {
    Q_OBJECT
public:
    explicit OptionalText(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& value() const { return m_value; }
    void set(std::optional<QString> value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        Q_EMIT changed();
    }
    void clear() { set(std::nullopt); }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};
