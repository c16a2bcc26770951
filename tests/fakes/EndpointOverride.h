#pragma once

#include <QByteArray>
#include <QString>

#include "services/net/Endpoints.h"

namespace tavix::test {

// Points one endpoint at a base address (a fake on loopback) while it lives, then restores
// the environment as it was.
class EndpointOverride {
public:
    EndpointOverride(Endpoint endpoint, const QString& base)
        : m_variable(Endpoints::variableName(endpoint).toUtf8()),
          m_had(qEnvironmentVariableIsSet(m_variable.constData())), m_saved(qgetenv(m_variable.constData()))
    {
        qputenv(m_variable.constData(), base.toUtf8());
        Endpoints::reloadForTesting();
    }
    ~EndpointOverride()
    {
        if (m_had)
            qputenv(m_variable.constData(), m_saved);
        else
            qunsetenv(m_variable.constData());
        Endpoints::reloadForTesting();
    }
    EndpointOverride(const EndpointOverride&) = delete;
    EndpointOverride& operator=(const EndpointOverride&) = delete;

private:
    QByteArray m_variable;
    bool m_had;
    QByteArray m_saved;
};

} // namespace tavix::test
