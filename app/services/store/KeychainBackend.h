#pragma once

#include <chrono>

#include "services/store/SecretBackend.h"

// The platform's secret store through QtKeychain (the Secret Service on Linux, the credential
// store on Windows), never with QtKeychain's plain-text fallback.
class KeychainBackend : public SecretBackend {
public:
    static const QString defaultService;
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    explicit KeychainBackend(QString service = defaultService, std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
