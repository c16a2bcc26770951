#include "services/store/SecureStore.h"

#include <QHash>
#include <QtGlobal>

#include "services/store/KeychainBackend.h"

namespace {
struct State {
    std::shared_ptr<SecretBackend> backend;
    bool failed = false;
    QHash<QString, QString> memory;
};

State& state()
{
    static State s;
    return s;
}

std::shared_ptr<SecretBackend> backend()
{
    State& s = state();
    if (!s.backend)
        s.backend = std::make_shared<KeychainBackend>();
    return s.backend;
}

void fail(const char* operation, const std::exception& error)
{
    qWarning("SecureStore %s failed, using fallback: %s", operation, error.what());
    state().failed = true;
}

QString legacyKey(const QString& name)
{
    return QStringLiteral("secure_") + name;
}
} // namespace

bool SecureStore::failed()
{
    return state().failed;
}

void SecureStore::setBackend(std::shared_ptr<SecretBackend> backend)
{
    state().backend = std::move(backend);
}

void SecureStore::reset()
{
    state() = State();
}

QCoro::Task<bool> SecureStore::store(QString name, QString value)
{
    if (!state().failed) {
        // Held for the whole wait: a backend swapped meanwhile must not vanish under the call.
        const std::shared_ptr<SecretBackend> protectedStore = backend();
        try {
            co_await protectedStore->write(name, value);
            co_return true;
        } catch (const std::exception& error) {
            fail("write", error);
        }
    }
    state().memory.insert(name, value);
    co_return false;
}

QCoro::Task<void> SecureStore::write(QString name, QString value)
{
    co_await store(std::move(name), std::move(value));
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString name, QPointer<PreferencesStore> prefs)
{
    if (!state().failed) {
        const std::shared_ptr<SecretBackend> protectedStore = backend();
        bool readFailed = false;
        std::optional<QString> value;
        try {
            value = co_await protectedStore->read(name);
        } catch (const std::exception& error) {
            fail("read", error);
            readFailed = true;
        }
        if (!readFailed) {
            if (value)
                co_return value;
            const std::optional<QString> legacy = prefs ? prefs->getString(legacyKey(name)) : std::nullopt;
            if (!legacy)
                co_return std::nullopt;
            if (co_await store(name, *legacy) && prefs)
                prefs->remove(legacyKey(name));
            co_return legacy;
        }
    }
    const auto it = state().memory.constFind(name);
    if (it != state().memory.constEnd())
        co_return *it;
    co_return prefs ? prefs->getString(legacyKey(name)) : std::nullopt;
}

QCoro::Task<std::optional<QString>> SecureStore::readOrMigrate(
    QString name, QString plainKey, QPointer<PreferencesStore> prefs)
{
    auto reading = read(name, prefs);
    const std::optional<QString> value = co_await std::move(reading);
    if (value)
        co_return value;
    const std::optional<QString> plain = prefs ? prefs->getString(plainKey) : std::nullopt;
    if (!plain)
        co_return std::nullopt;
    auto storing = store(name, *plain);
    if (co_await std::move(storing) && prefs)
        prefs->remove(plainKey);
    co_return plain;
}
