#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "services/store/PreferencesStore.h"
#include "services/store/SecretBackend.h"

// The system's secrets (saved accounts, trusted devices, the Spotify client id and secret) in the
// platform's protected store. The first failure of that store switches the rest of the run to
// a table in memory; no error of the protected store reaches a caller, and no secret is ever
// written in plain text. Values that older data kept in the preferences move over on reading.
class SecureStore {
public:
    // Completes when the value is stored: in the protected store, or in memory after a failure.
    static QCoro::Task<void> write(QString name, QString value);
    // The value under the name, or none; a value under "secure_" + name in the preferences is
    // moved into the protected store. The preferences are looked at only after the protected
    // read, and not at all once they are gone.
    static QCoro::Task<std::optional<QString>> read(QString name, QPointer<PreferencesStore> prefs);
    // As read; when there is no value, the value of the plain preference key moves over. The
    // plain key goes only once the value has reached the protected store.
    static QCoro::Task<std::optional<QString>> readOrMigrate(
        QString name, QString plainKey, QPointer<PreferencesStore> prefs);

    // True once the protected store has failed in this run.
    static bool failed();

    // The protected store in use (by default the platform's, through QtKeychain).
    static void setBackend(std::shared_ptr<SecretBackend> backend);
    // Forgets the failure and the in-memory table and goes back to the platform's store.
    static void reset();

private:
    // Whether the value reached the protected store (false: it went to memory).
    static QCoro::Task<bool> store(QString name, QString value);
};
