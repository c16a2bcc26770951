#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// The protected store failed: unavailable, locked, refused or timed out.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A protected store of named text secrets. Both operations throw SecretStoreError on failure.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // The text stored under the name, or none when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<void> write(QString name, QString value) = 0;
};
