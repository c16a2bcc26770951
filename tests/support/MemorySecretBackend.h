#pragma once

#include <QHash>

#include "services/store/SecretBackend.h"

namespace tavix::test {

// A protected store kept in memory, for runs without a secret service (screenshots).
class MemorySecretBackend : public SecretBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        const auto it = m_values.constFind(name);
        co_return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString name, QString value) override
    {
        m_values.insert(name, value);
        co_return;
    }

private:
    QHash<QString, QString> m_values;
};

} // namespace tavix::test
