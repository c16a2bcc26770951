/*
 * Reads and writes secrets through a SecretBackend, and after the first backend error uses an
 * in-memory table instead. The coroutines take the shared State rather than the SecureStore, so
 * they keep running after it is destroyed, and each holds its own backend pointer for its whole
 * wait. readFrom and readOrMigrateFrom move values found under older preference keys into the
 * protected store. They delete the preference only once that write has succeeded. Long values are
 * written in order: the parts under the unused generation, then the index, then the old parts are
 * emptied.
 */
#include "services/store/SecureStore.h"

#include <QHash>
#include <QPointer>
#include <QtGlobal>

#include "services/store/KeychainBackend.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SecretParts.h"

struct SecureStore::State {
    // Created by protectedStore only when empty, so a backend given to the constructor or to
    // setBackend is kept.
    std::shared_ptr<SecretBackend> backend;
    // Nothing here clears it once set, so every later read and write goes to memory and the legacy
    // preferences.
    bool failed = false;
    // Holds the values written after a failure, for the life of the state only.
    QHash<QString, QString> memory;
    // A QPointer, so a destroyed PreferencesStore reads as null and the preference fallbacks are
    // skipped.
    QPointer<PreferencesStore> prefs;
    // What the protected store holds under a name, where known: its index, or none for a value
    // kept whole. A write reads it first where it is not known, to reuse no part in use.
    QHash<QString, std::optional<SecretParts::Index>> stored;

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

SettingKey<QString> legacyKey(const QString& name)
{
    return {QStringLiteral("secure_") + name};
}

} // namespace

QCoro::Task<void> SecureStore::writeProtected(
    std::shared_ptr<State> state, std::shared_ptr<SecretBackend> backend, QString name, QString value)
{
    using namespace SecretParts;
    // The first write to a name reads what is stored there, so the old generation is known and its
    // parts can be emptied. A read error here throws before anything is written.
    if (!state->stored.contains(name)) {
        auto readingOld = backend->read(name);
        const std::optional<QString> old = co_await std::move(readingOld);
        state->stored.insert(name, old ? parseIndex(*old) : std::nullopt);
    }
    const std::optional<Index> old = state->stored.value(name);
    std::optional<Index> written;
    // A value that fits and does not look like an index is written whole. written stays empty, so
    // the cache records a whole value.
    if (!needsParts(value)) {
        auto writing = backend->write(name, value);
        co_await std::move(writing);
    } else {
        // The parts go to the generation the stored index does not name and the index last: until
        // it is written, the stored index and its parts stay whole.
        const QStringList parts = split(value);
        // Generations alternate. For example, an old index at generation 1 with 3 parts makes the
        // new parts go to .part0.i, and .part1.0 to .part1.2 are emptied below.
        written = Index{old ? 1 - old->generation : 0, int(parts.size()), digestOf(value)};
        for (int i = 0; i < parts.size(); ++i) {
            auto writingPart = backend->write(partName(name, written->generation, i), parts.at(i));
            co_await std::move(writingPart);
        }
        auto writingIndex = backend->write(name, indexText(*written));
        co_await std::move(writingIndex);
    }
    // The cache is updated before the old parts are emptied, so it already describes the new index
    // if emptying then throws.
    state->stored.insert(name, written);
    // The parts of the value before are emptied, so no stale secret stays behind.
    if (old) {
        // Old parts are overwritten with empty text, since SecretBackend offers only read and
        // write.
        for (int i = 0; i < old->count; ++i) {
            auto emptying = backend->write(partName(name, old->generation, i), QString());
            co_await std::move(emptying);
        }
    }
}

QCoro::Task<std::optional<QString>> SecureStore::readProtected(
    std::shared_ptr<State> state, std::shared_ptr<SecretBackend> backend, QString name)
{
    using namespace SecretParts;
    auto reading = backend->read(name);
    const std::optional<QString> entry = co_await std::move(reading);
    const std::optional<Index> index = entry ? parseIndex(*entry) : std::nullopt;
    // Reading refreshes the cache, so a following write knows the stored generation without
    // another read.
    state->stored.insert(name, index);
    if (!index)
        co_return entry;
    QString value;
    for (int i = 0; i < index->count; ++i) {
        auto readingPart = backend->read(partName(name, index->generation, i));
        const std::optional<QString> part = co_await std::move(readingPart);
        // A missing part or a digest mismatch throws, and readFrom treats that like any backend
        // failure: the store switches to memory.
        if (!part)
            throw SecretStoreError("a part of a stored secret is missing");
        value += *part;
    }
    if (digestOf(value) != index->digest)
        throw SecretStoreError("the parts of a stored secret do not match its index");
    co_return value;
}

// Whether the value reached the protected store (false: it went to memory).
QCoro::Task<bool> SecureStore::store(std::shared_ptr<State> state, QString name, QString value)
{
    // After a failure the value goes only to memory and the task returns false, so migrating
    // callers keep their preference copy.
    if (!state->failed) {
        // Held for the whole wait: a backend swapped meanwhile must not vanish under the call.
        const std::shared_ptr<SecretBackend> protectedStore = state->protectedStore();
        try {
            auto writing = writeProtected(state, protectedStore, name, value);
            co_await std::move(writing);
            co_return true;
        } catch (const std::exception& error) {
            // The error stops here; the value still lands in memory, and the caller sees only
            // false.
            state->fail("write", error);
        }
    }
    state->memory.insert(name, value);
    co_return false;
}

QCoro::Task<void> SecureStore::writeTo(std::shared_ptr<State> state, QString name, QString value)
{
    auto storing = store(std::move(state), std::move(name), std::move(value));
    co_await std::move(storing);
}

QCoro::Task<std::optional<QString>> SecureStore::readFrom(std::shared_ptr<State> state, QString name)
{
    // When the protected store has nothing, the "secure_"+name preference is copied over. That
    // preference is removed only if store returned true; otherwise the value is still returned and
    // the preference stays.
    if (!state->failed) {
        const std::shared_ptr<SecretBackend> protectedStore = state->protectedStore();
        bool readFailed = false;
        std::optional<QString> value;
        try {
            auto reading = readProtected(state, protectedStore, name);
            value = co_await std::move(reading);
        } catch (const std::exception& error) {
            state->fail("read", error);
            readFailed = true;
        }
        if (!readFailed) {
            if (value)
                co_return value;
            const std::optional<QString> legacy = state->prefs ? state->prefs->find(legacyKey(name)) : std::nullopt;
            if (!legacy)
                co_return std::nullopt;
            auto moving = store(state, name, *legacy);
            if (co_await std::move(moving) && state->prefs)
                state->prefs->remove(legacyKey(name));
            co_return legacy;
        }
    }
    // After a failure the lookup order is the memory table first, then the legacy preference,
    // which is not moved.
    const auto it = state->memory.constFind(name);
    if (it != state->memory.constEnd())
        co_return *it;
    co_return state->prefs ? state->prefs->find(legacyKey(name)) : std::nullopt;
}

QCoro::Task<std::optional<QString>> SecureStore::readOrMigrateFrom(
    std::shared_ptr<State> state, QString name, SettingKey<QString> plainKey)
{
    auto reading = readFrom(state, name);
    const std::optional<QString> value = co_await std::move(reading);
    if (value)
        co_return value;
    // Also reached after a failure when readFrom found nothing. store then puts the plain value in
    // memory and returns false, so plainKey is kept.
    const std::optional<QString> plain = state->prefs ? state->prefs->find(plainKey) : std::nullopt;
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

QCoro::Task<std::optional<QString>> SecureStore::readOrMigrate(QString name, SettingKey<QString> plainKey)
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
    // The cached indexes describe the previous backend, so they are dropped and the next write to
    // a name reads the new backend first. failed is not reset, so after a failure the new backend
    // stays unused.
    m_state->stored.clear();
}
