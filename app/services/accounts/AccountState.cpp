// The saved accounts, the active account and the trusted-device tokens.
#include "services/accounts/AccountService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>

#include "models/json/JsonText.h"
#include "services/common/Guard.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SecureStore.h"

namespace {
// The secure-store key of the saved-account list. Load reads it through readOrMigrate with the
// legacy preference key. Save writes it and then removes that legacy key.
const QString kAccountsSecure = QStringLiteral("accounts_secure");
const QString kDevicesSecure = QStringLiteral("devices_secure");

// Appends the accounts of the stored array, stopping at the first element that cannot be read.
void decodeAccounts(const QString& text, QList<SavedAccount>& into)
{
    // Text that is not a JSON array adds nothing. An element for which fromJson gives no account
    // is skipped. An element that throws ends the loop, and the accounts appended before it stay
    // in into.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return;
    try {
        for (const QJsonValue& element : doc.array()) {
            if (auto account = SavedAccount::fromJson(element))
                into.append(*account);
        }
    } catch (const std::exception&) {}
}

// All or nothing: text that is not an object, or any value that is not a string, gives an empty
// list. For example, {"a":"t1","b":2} yields no tokens at all. Pairs keep the text's order because
// ordered_json keeps insertion order.
QList<std::pair<QString, QString>> decodeDevices(const QString& text)
{
    const std::optional<nlohmann::ordered_json> doc = JsonText::parseObject(text.toUtf8());
    if (!doc)
        return {};
    QList<std::pair<QString, QString>> tokens;
    for (const auto& [userId, token] : doc->items()) {
        if (!token.is_string())
            return {};
        tokens.append({JsonText::qstring(userId), JsonText::text(token)});
    }
    return tokens;
}
} // namespace

QCoro::Task<> AccountService::load()
{
    // Either secure-store read may outlast this object. self then turns null and the coroutine
    // stops before it touches a member.
    QPointer<AccountService> self(this);
    // Cleared at once, so the getters show no accounts while the reads are pending.
    m_accounts.clear();
    auto readingAccounts = m_store.secrets().readOrMigrate(kAccountsSecure, PrefKeys::accountsLegacy);
    const std::optional<QString> accountsText = co_await std::move(readingAccounts);
    if (!self)
        co_return;
    // Decoded into a local and assigned only after the second read, so accounts and device tokens
    // appear together.
    QList<SavedAccount> loaded;
    // A missing stored value reads as an empty array, so the first run starts with no accounts.
    decodeAccounts(accountsText.value_or(QStringLiteral("[]")), loaded);

    auto readingDevices = m_store.secrets().readOrMigrate(kDevicesSecure, PrefKeys::trustedDevicesLegacy);
    const std::optional<QString> devicesText = co_await std::move(readingDevices);
    if (!self)
        co_return;
    m_accounts = loaded;
    m_deviceTokens = decodeDevices(devicesText.value_or(QStringLiteral("{}")));

    m_activeId = m_store.find(PrefKeys::accountsActive);
    // When active() finds nothing for the stored id and accounts exist, the first saved account
    // becomes active. For example, stored id "u9" with accounts [u1, u2] gives u1. With no
    // accounts, the stored id stays as read.
    if (!active() && !m_accounts.isEmpty())
        m_activeId = m_accounts.first().user.id;
    Q_EMIT changed();

    // A copy is iterated because each refresh can end in upsert, which changes m_accounts.
    const QList<SavedAccount> snapshot = m_accounts;
    for (const SavedAccount& account : snapshot)
        Guard::start(refresh(account));
}

QCoro::Task<> AccountService::refresh(SavedAccount account)
{
    QPointer<AccountService> self(this);
    try {
        // Uses the refreshed account's own token, not the active one, so every saved account is
        // checked with its own session.
        auto request = call(QStringLiteral("GET"), QStringLiteral("/api/me"), std::nullopt, account.token);
        const nlohmann::ordered_json answer = co_await std::move(request);
        if (!self)
            co_return;
        const AppUser fresh = userFrom(answer);
        // An account signed out (or signed in again) while the request ran stays as it is now.
        bool stillSaved = false;
        for (const SavedAccount& saved : m_accounts) {
            if (saved.user.id == account.user.id && saved.token == account.token)
                stillSaved = true;
        }
        // An answer naming another user id is dropped, so it cannot replace the user of a
        // different entry.
        if (!stillSaved || fresh.id != account.user.id)
            co_return;
        // Recorded without makeActive, so a refresh never switches the active account.
        auto recording = upsert(SavedAccount{fresh, account.token}, false);
        co_await std::move(recording);
    } catch (const std::exception&) {
        // The account keeps its stored user until a later refresh succeeds.
    }
}

QCoro::Task<> AccountService::switchTo(QString userId)
{
    // Switching to the current id would only cause a needless save and notification.
    if (m_activeId == userId)
        co_return;
    bool saved = false;
    for (const SavedAccount& account : m_accounts)
        saved = saved || account.user.id == userId;
    if (!saved)
        co_return;
    QPointer<AccountService> self(this);
    m_activeId = userId;
    // m_activeId changes before the save. changed follows only once the save step has finished.
    // Save logs its own failures, so the signal comes even when the write failed.
    auto saving = save();
    co_await std::move(saving);
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> AccountService::logout(std::optional<QString> userId)
{
    // Falls back to the active id, then to an empty string.
    const QString id = userId.value_or(m_activeId.value_or(QString()));
    std::optional<SavedAccount> account;
    for (const SavedAccount& saved : m_accounts) {
        if (saved.user.id == id) {
            account = saved;
            break;
        }
    }
    if (!account)
        co_return;
    QPointer<AccountService> self(this);
    try {
        // The service is told before the account is forgotten, because the token is needed for the
        // request.
        auto request = call(
            QStringLiteral("POST"), QStringLiteral("/api/logout"), nlohmann::ordered_json::object(), account->token);
        co_await std::move(request);
    } catch (const std::exception&) {
        // Signed out here whatever the service says.
    }
    if (!self)
        co_return;
    auto removal = remove(id);
    co_await std::move(removal);
}

// Replaces by user id in place, keeping the account's position, or else appends. When no id is
// active, the recorded account becomes active even without makeActive.
void AccountService::record(const SavedAccount& account, bool makeActive)
{
    bool replaced = false;
    for (SavedAccount& saved : m_accounts) {
        if (saved.user.id == account.user.id) {
            saved = account;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_accounts.append(account);
    if (makeActive || !m_activeId)
        m_activeId = account.user.id;
}

QCoro::Task<> AccountService::upsert(SavedAccount account, bool makeActive)
{
    QPointer<AccountService> self(this);
    record(account, makeActive);
    auto saving = save();
    co_await std::move(saving);
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> AccountService::remove(QString userId)
{
    QPointer<AccountService> self(this);
    // Every entry with that id is erased.
    m_accounts.erase(std::remove_if(m_accounts.begin(), m_accounts.end(),
                         [&](const SavedAccount& a) { return a.user.id == userId; }),
        m_accounts.end());
    if (m_activeId == userId) {
        // A removed active account hands the role to the first remaining one. For example,
        // removing active u1 from [u1, u2] makes u2 active. Removing the last account leaves no
        // active id.
        if (m_accounts.isEmpty())
            m_activeId.reset();
        else
            m_activeId = m_accounts.first().user.id;
    }
    auto saving = save();
    co_await std::move(saving);
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> AccountService::save()
{
    QPointer<AccountService> self(this);
    // The step runs on m_saves only after earlier writes finish. It reads the members at its own
    // turn, so two quick saves both write the latest state.
    auto step = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The state of this moment, not of the moment the save was asked for.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SavedAccount& account : self->m_accounts)
            list.push_back(account.toJson());
        const std::optional<QString> activeId = self->m_activeId;
        // The store is tracked by its own pointer because it may be gone when the write completes.
        const QPointer<PreferencesStore> prefs(&self->m_store);
        auto writing = prefs->secrets().write(kAccountsSecure, JsonText::toJsonText(list));
        co_await std::move(writing);
        if (!prefs)
            co_return;
        // Reached only when the secure write returned without throwing, so a failed write leaves
        // the legacy copy in place.
        prefs->remove(PrefKeys::accountsLegacy);
        // The active id goes to ordinary preferences, not to the secure store.
        if (activeId)
            prefs->set(PrefKeys::accountsActive, *activeId);
        else
            prefs->remove(PrefKeys::accountsActive);
    };
    try {
        auto queued = m_saves.run(step);
        co_await std::move(queued);
    } catch (const std::exception& error) {
        // Failures end here, so callers of save never see them.
        qWarning("accounts: saving failed: %s", error.what());
    }
}

QCoro::Task<> AccountService::saveDevices()
{
    QPointer<AccountService> self(this);
    // Shares m_saves with save, so account writes and device-token writes are ordered among one
    // another too.
    auto step = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        for (const auto& [userId, token] : self->m_deviceTokens)
            map[JsonText::utf8(userId)] = token;
        const QPointer<PreferencesStore> prefs(&self->m_store);
        auto writing = prefs->secrets().write(kDevicesSecure, JsonText::toJsonText(map));
        co_await std::move(writing);
        if (prefs)
            prefs->remove(PrefKeys::trustedDevicesLegacy);
    };
    try {
        auto queued = m_saves.run(step);
        co_await std::move(queued);
    } catch (const std::exception& error) {
        qWarning("accounts: saving device tokens failed: %s", error.what());
    }
}

void AccountService::setDeviceToken(const QString& userId, const QString& token)
{
    // An existing user id keeps its position and gets the new token; otherwise the pair is
    // appended.
    for (auto& entry : m_deviceTokens) {
        if (entry.first == userId) {
            entry.second = token;
            return;
        }
    }
    m_deviceTokens.append({userId, token});
}

bool AccountService::removeDeviceToken(const QString& userId)
{
    const auto before = m_deviceTokens.size();
    m_deviceTokens.erase(std::remove_if(m_deviceTokens.begin(), m_deviceTokens.end(),
                             [&](const auto& entry) { return entry.first == userId; }),
        m_deviceTokens.end());
    // True when at least one pair with that id was removed.
    return m_deviceTokens.size() != before;
}

QCoro::Task<> AccountService::forgetActiveDevice()
{
    const std::optional<QString> id = m_activeId;
    if (id)
        removeDeviceToken(*id);
    // Saves even when there was no active id or no token to remove.
    auto saving = saveDevices();
    co_await std::move(saving);
}
