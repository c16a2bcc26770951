#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "services/store/SecretBackend.h"
#include "services/store/SettingKey.h"

class PreferencesStore;

// The system's secrets (saved accounts, trusted devices, the Spotify client id and secret) in the
// platform's protected store. The first failure of that store switches the rest of its life to
// a table in memory; no error of the protected store reaches a caller, and no secret is ever
// written in plain text. Values that older data kept in the preferences move over on reading.
// A value too long for one entry of the platform's store is kept in parts (SecretParts).
// The preferences store owns one for the run; a test may make its own.
class SecureStore {
public:
    // Over `prefs` for the values older data kept there; the backend is the platform's
    // (QtKeychain) when none is given. Tasks still running when it goes finish on their own.
    explicit SecureStore(PreferencesStore& prefs, std::shared_ptr<SecretBackend> backend = nullptr);
    ~SecureStore();
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    // Completes when the value is stored: in the protected store, or in memory after a failure.
    QCoro::Task<void> write(QString name, QString value);
    // The value under the name, or none; a value under "secure_" + name in the preferences is
    // moved into the protected store. The preferences are looked at only after the protected
    // read, and not at all once they are gone.
    QCoro::Task<std::optional<QString>> read(QString name);
    // As read; when there is no value, the value of the plain preference key moves over. The
    // plain key goes only once the value has reached the protected store.
    QCoro::Task<std::optional<QString>> readOrMigrate(QString name, SettingKey<QString> plainKey);

    // True once the protected store has failed.
    bool failed() const;

    // The protected store in use from now on.
    void setBackend(std::shared_ptr<SecretBackend> backend);

private:
    struct State;
    // The tasks hold the state, not the store: they may outlive it.
    // The value in the protected store, whole or in parts (see SecretParts); throws its errors.
    static QCoro::Task<void> writeProtected(
        std::shared_ptr<State> state, std::shared_ptr<SecretBackend> backend, QString name, QString value);
    static QCoro::Task<std::optional<QString>> readProtected(
        std::shared_ptr<State> state, std::shared_ptr<SecretBackend> backend, QString name);
    static QCoro::Task<bool> store(std::shared_ptr<State> state, QString name, QString value);
    static QCoro::Task<void> writeTo(std::shared_ptr<State> state, QString name, QString value);
    static QCoro::Task<std::optional<QString>> readFrom(std::shared_ptr<State> state, QString name);
    static QCoro::Task<std::optional<QString>> readOrMigrateFrom(
        std::shared_ptr<State> state, QString name, SettingKey<QString> plainKey);

    std::shared_ptr<State> m_state;
};
