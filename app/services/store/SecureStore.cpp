#include "services/store/SecureStore.h"

#include <QHash>
#include <QPointer>
#include <QtGlobal>

#include "services/store/KeychainBackend.h"
#include "services/store/PreferencesStore.h"

struct SecureStore::State {
    std::shared_ptr<SecretBackend> backend;
    bool failed = false;
    QHash<QString, QString> memory;
    QPointer<PreferencesStore> prefs;

    std::shared_ptr<SecretBackend> protectedStore()
    {
        if (!backend)
            backend = std::make_shared<KeychainBackend>();
        return backend;
    }

    void fail(const char* operation, const std::exception& error)
    {
        qWarning("SecureStore %s failed, using fallback: %s", operation, error.what());
        failed = true;
    }
};

namespace {

QString legacyKey(const QString& name)
{
    return QStringLiteral("secure_") + name;
}

} // namespace

// Whether the value reached the protected store (false: it went to memory).
QCoro::Task<bool> SecureStore::store(std::shared_ptr<State> state, QString name, QString value)
{
    if (!state->failed) {
        // Held for the whole wait: a backend swapped meanwhile must not vanish under the call.
        const std::shared_ptr<SecretBackend> protectedStore = state->protectedStore();
        try {
            co_await protectedStore->write(name, value);
            co_return true;
        } catch (const std::exception& error) {
            state->fail("write", error);
        }
    }
    state->memory.insert(name, value);
    co_return false;
}

QCoro::Task<void> SecureStore::writeTo(std::shared_ptr<State> state, QString name, QString value)
{
    co_await store(std::move(state), std::move(name), std::move(value));
}

QCoro::Task<std::optional<QString>> SecureStore::readFrom(std::shared_ptr<State> state, QString name)
{
    if (!state->failed) {
        const std::shared_ptr<SecretBackend> protectedStore = state->protectedStore();
        bool readFailed = false;
        std::optional<QString> value;
        try {
            value = co_await protectedStore->read(name);
        } catch (const std::exception& error) {
            state->fail("read", error);
            readFailed = true;
        }
        if (!readFailed) {
            if (value)
                co_return value;
            const std::optional<QString> legacy =
                state->prefs ? state->prefs->getString(legacyKey(name)) : std::nullopt;
            if (!legacy)
                co_return std::nullopt;
            if (co_await store(state, name, *legacy) && state->prefs)
                state->prefs->remove(legacyKey(name));
            co_return legacy;
        }
    }
    const auto it = state->memory.constFind(name);
    if (it != state->memory.constEnd())
        co_return *it;
    co_return state->prefs ? state->prefs->getString(legacyKey(name)) : std::nullopt;
}

QCoro::Task<std::optional<QString>> SecureStore::readOrMigrateFrom(
    std::shared_ptr<State> state, QString name, QString plainKey)
{
    auto reading = readFrom(state, name);
    const std::optional<QString> value = co_await std::move(reading);
    if (value)
        co_return value;
    const std::optional<QString> plain = state->prefs ? state->prefs->getString(plainKey) : std::nullopt;
    if (!plain)
        co_return std::nullopt;
    auto storing = store(state, name, *plain);
    if (co_await std::move(storing) && state->prefs)
        state->prefs->remove(plainKey);
    co_return plain;
}

SecureStore::SecureStore(PreferencesStore& prefs, std::shared_ptr<SecretBackend> backend)
    : m_state(std::make_shared<State>())
{
    m_state->backend = std::move(backend);
    m_state->prefs = &prefs;
}

SecureStore::~SecureStore() = default;

QCoro::Task<void> SecureStore::write(QString name, QString value)
{
    return writeTo(m_state, std::move(name), std::move(value));
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString name)
{
    return readFrom(m_state, std::move(name));
}

QCoro::Task<std::optional<QString>> SecureStore::readOrMigrate(QString name, QString plainKey)
{
    return readOrMigrateFrom(m_state, std::move(name), std::move(plainKey));
}

bool SecureStore::failed() const
{
    return m_state->failed;
}

void SecureStore::setBackend(std::shared_ptr<SecretBackend> backend)
{
    m_state->backend = std::move(backend);
}
