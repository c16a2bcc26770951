#pragma once

#include <memory>

#include "services/store/SecretBackend.h"

// Passes calls to a real backend, or fails them on demand; counts the calls it gets.
class FlakyBackend : public SecretBackend {
public:
    explicit FlakyBackend(std::shared_ptr<SecretBackend> real) : m_real(std::move(real)) {}

    bool failReads = false;
    bool failWrites = false;
    int calls = 0;
    // Above zero, a longer value (in UTF-8 bytes) is refused, as Windows' credential store does.
    int refuseOverBytes = 0;

    static constexpr const char* errorText = "backend offline";

    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        ++calls;
        if (failReads)
            throw SecretStoreError(errorText);
        auto reading = m_real->read(std::move(name));
        co_return co_await std::move(reading);
    }

    QCoro::Task<void> write(QString name, QString value) override
    {
        ++calls;
        if (failWrites)
            throw SecretStoreError(errorText);
        if (refuseOverBytes > 0 && value.toUtf8().size() > refuseOverBytes)
            throw SecretStoreError("value too long");
        auto writing = m_real->write(std::move(name), std::move(value));
        co_await std::move(writing);
    }

private:
    std::shared_ptr<SecretBackend> m_real;
};
