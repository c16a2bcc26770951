#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/account/AppUser.h"
#include "models/account/DownloadQuota.h"

class AccountService;
class PageGuard;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The accounts tab of the admin console: look an account up by login, see its premium and
// quota, change its role or premium, and list the accounts that have a role. One action runs at
// a time; every control but the login field waits meanwhile.
class AdminAccountsTab : public QWidget {
    Q_OBJECT
public:
    explicit AdminAccountsTab(AccountService* accounts, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<AppUser>& user() const { return m_user; }
    const std::optional<DownloadQuota>& quota() const { return m_quota; }
    const QList<AppUser>& staff() const { return m_staff; }
    QLineEdit* loginField() const { return m_login; }

    QCoro::Task<> loadStaff();
    // Looks up the given login, or the field's text; blanks around it are dropped.
    QCoro::Task<> search(std::optional<QString> login = std::nullopt);
    // Grants `days` of premium (0 removes it) to the shown account.
    QCoro::Task<> premium(qint64 days);
    QCoro::Task<> setRole(QString role);
    // Whether the signed-in account may give `role` to `account`.
    bool canPick(const AppUser& account, const QString& role) const;
    bool isOwner() const;

    // "user", "tester", "admin", "owner".
    static const QStringList& roles();
    // The role of an account, "user" when it has none.
    static QString roleOf(const AppUser& account);
    // What the service is sent for the account: its user name, else its e-mail address.
    static QString loginOf(const AppUser& account);
    // Shows a found account and its quota, or the staff list, as an answer would (also the
    // screen catalog's preview, which has no service to ask).
    void showLookup(const std::optional<AppUser>& user, const std::optional<DownloadQuota>& quota);
    void showStaff(const QList<AppUser>& staff);

    // The premium line of the shown account: the quota's flag when known, else the account's.
    QString premiumLine() const;
    // The quota line, empty when no quota is known.
    QString quotaLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Action = std::function<QCoro::Task<>(const PageGuard& guard)>;
    // Runs `action` through PageTask unless busy; a failure shows its message.
    QCoro::Task<> run(Action action);
    void snack(const QString& text);
    void redraw();
    bool shownPremium() const;

    QWidget* searchBox();
    QWidget* userCard();
    QWidget* staffCard();
    QWidget* box();

    QPointer<AccountService> m_accounts;
    bool m_busy = false;
    std::optional<AppUser> m_user;
    std::optional<DownloadQuota> m_quota;
    QList<AppUser> m_staff;
    bool m_started = false;

    QLineEdit* m_login;
    QPushButton* m_find;
    QProgressBar* m_progress;
    QVBoxLayout* m_column;
    QWidget* m_userCard = nullptr;
    QWidget* m_staffCard = nullptr;
};
