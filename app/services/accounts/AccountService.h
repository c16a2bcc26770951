#pragma once

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

#include "models/account/AccountSecurity.h"
#include "models/account/AppUser.h"
#include "models/account/CrashReport.h"
#include "models/account/DownloadKind.h"
#include "models/account/DownloadQuota.h"
#include "models/account/FeedbackItem.h"
#include "models/json/JsonText.h"
#include "services/accounts/AccountException.h"
#include "services/accounts/AccountResults.h"
#include "services/accounts/AuthStep.h"
#include "services/accounts/SavedAccount.h"
#include "services/common/SerialChain.h"

class PreferencesStore;

// The client of the hosted service's account API and the keeper of the saved accounts: the
// signed-in accounts of this computer, the active one, and the trusted-device tokens. Tokens
// live only in the secure store; passwords are sent and never kept.
//
// Every operation is a coroutine that throws AccountException (or JsonFormatError when a
// successful answer lacks a field it needs). `changed` is emitted on every change of the saved
// or active accounts; listeners re-read the getters.
class AccountService : public QObject {
    Q_OBJECT
public:
    // Whole-exchange limit of one request; tests shorten it.
    // Byte cap of every answer: the largest, the library document of an account with some
    // thousands of liked and listed songs, or an admin list, is a few MB.
    static constexpr qint64 maxAnswerBytes = 32LL * 1024 * 1024;
    struct Limits {
        int callMs = 20000;
    };

    explicit AccountService(PreferencesStore& store, QObject* parent = nullptr);
    AccountService(PreferencesStore& store, Limits limits, QObject* parent = nullptr);
    // Takes effect from the next request.
    void setLimits(Limits limits) { m_limits = limits; }
    ~AccountService() override;

    // The saved accounts, in the order they were first added.
    QList<SavedAccount> accounts() const { return m_accounts; }
    std::optional<SavedAccount> active() const;
    std::optional<AppUser> user() const;
    std::optional<QString> token() const;
    bool isSignedIn() const { return active().has_value(); }
    // The user id the active account should have; may name no saved account.
    std::optional<QString> activeId() const { return m_activeId; }
    // User id -> trusted-device token, in the order they were added.
    QList<std::pair<QString, QString>> deviceTokens() const { return m_deviceTokens; }

    // Reads the saved accounts and device tokens, notifies once, and starts a refresh of every
    // account without waiting for them. Never fails.
    QCoro::Task<> load();
    // Makes a saved account active; nothing when it is not saved or already active.
    QCoro::Task<> switchTo(QString userId);
    // Signs one account out (the active one by default): tells the service, ignoring every
    // failure, and forgets the account. Nothing when no saved account has that id.
    QCoro::Task<> logout(std::optional<QString> userId = std::nullopt);

    // Sign-in and registration (no token).
    QCoro::Task<AuthStep> login(QString login, QString password);
    QCoro::Task<AuthStep> registerAccount(QString name, QString username, QString email, QString password);
    QCoro::Task<AppUser> verify(QString challenge, QString code, bool trust);
    QCoro::Task<std::optional<QString>> resendCode(QString challenge);
    QCoro::Task<QString> forgotPassword(QString email);

    // The active account.
    QCoro::Task<AccountSecurity> security();
    QCoro::Task<> clearTrustedDevices();
    QCoro::Task<qint64> revokeOtherSessions();
    QCoro::Task<> revokeSession(QString id);
    QCoro::Task<AuthStep> startEmailChange(QString email, QString password);
    QCoro::Task<AppUser> confirmEmailChange(QString challenge, QString code);
    QCoro::Task<> changePassword(QString current, QString password);
    QCoro::Task<QMap<QString, bool>> setPrivacy(QMap<QString, bool> privacy);
    QCoro::Task<AppUser> updateProfile(
        QString name, QString username, QString gender, QString birthdate, QString country);
    QCoro::Task<> deleteAccount(QString password);
    // With the active account's token when there is one.
    QCoro::Task<QString> sendSupport(QString name, QString email, QString topic, QString message);
    QCoro::Task<nlohmann::ordered_json> exportData();

    // Library sync.
    QCoro::Task<LibraryRead> fetchLibrary();
    // The new revision. A stale base throws StaleLibraryError with the library the service holds.
    QCoro::Task<qint64> pushLibrary(nlohmann::ordered_json library, qint64 baseRev);

    // Download quota.
    QCoro::Task<DownloadQuota> downloadQuota();
    QCoro::Task<QuotaConsumption> consumeDownload(DownloadKind kind);
    // None when the call fails with an AccountException of any kind.
    QCoro::Task<std::optional<DownloadQuota>> refundDownload(QString ticket);

    // Staff.
    QCoro::Task<StaffLookup> adminLookup(QString login);
    QCoro::Task<StaffLookup> adminPremium(QString login, qint64 days);
    QCoro::Task<StaffLookup> adminSetRole(QString login, QString role);
    QCoro::Task<QList<AppUser>> adminStaff();
    QCoro::Task<QList<CrashReport>> adminCrashes();
    QCoro::Task<QList<FeedbackItem>> adminFeedback();
    // Deletes one crash report, or all of them without an id.
    QCoro::Task<> adminDeleteCrashes(std::optional<QString> id = std::nullopt);

    // The user of an answer's "user" member, and a staff lookup's user with the quota;
    // AccountException "err_bad_response" without one, JsonFormatError on a wrong member.
    static AppUser userFrom(const nlohmann::ordered_json& answer);
    static StaffLookup staffUser(const nlohmann::ordered_json& answer);

Q_SIGNALS:
    void changed();

private:
    // One request to the hosted service: the decoded answer object, or AccountException.
    QCoro::Task<nlohmann::ordered_json> call(
        QString method, QString path, std::optional<nlohmann::ordered_json> body, std::optional<QString> token);
    // An unsigned POST of the sign-in steps; "err_network" when the service went meanwhile.
    QCoro::Task<nlohmann::ordered_json> postSignIn(QString path, nlohmann::ordered_json body);
    // A signed POST that answers with the changed user, who is stored for the active token.
    QCoro::Task<AppUser> postUserChange(QString path, nlohmann::ordered_json body);
    // call with the active account's token; "err_not_signed_in" without one.
    QCoro::Task<nlohmann::ordered_json> authed(
        QString method, QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);

    AuthStep step(const nlohmann::ordered_json& answer);

    // State changes; each saves and then notifies.
    QCoro::Task<> upsert(SavedAccount account, bool makeActive);
    QCoro::Task<> remove(QString userId);
    QCoro::Task<> refresh(SavedAccount account);
    // The in-memory half of upsert.
    void record(const SavedAccount& account, bool makeActive);
    QCoro::Task<> save();
    QCoro::Task<> saveDevices();
    void setDeviceToken(const QString& userId, const QString& token);
    bool removeDeviceToken(const QString& userId);
    QCoro::Task<> forgetActiveDevice();

    PreferencesStore& m_store;
    QNetworkAccessManager m_net;
    Limits m_limits;

    QList<SavedAccount> m_accounts;
    std::optional<QString> m_activeId;
    QList<std::pair<QString, QString>> m_deviceTokens;
    // Secure-store writes go one at a time, each writing the state of its own moment, so a slow
    // earlier write can never land after a later one.
    SerialChain m_saves;
};
