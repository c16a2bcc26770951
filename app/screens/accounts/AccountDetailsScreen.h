#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/accounts/AccountDialogs.h"

class AccountCard;
#include "screens/accounts/AccountParts.h"
#include "services/accounts/AccountService.h"
class ActionRow;
class ElidedText;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RoleBadge;
class SecurityCard;
class AccountSwitch;
class PageRoutes;

// The signed-in account's page: header, staff card, profile, privacy, security, data & help and
// the sign-out row. It works on the active account and redraws on every change of the account
// service; it closes itself after sign-out, deletion, or a failed action that left no account.
class AccountDetailsScreen : public QWidget {
    Q_OBJECT
public:
    using Action = AccountParts::Action;

    // The admin console is asked for through `routes`.
    AccountDetailsScreen(AccountService* accounts, PageRoutes& routes, QWidget* parent = nullptr);
    ~AccountDetailsScreen() override;

    static const QStringList& genders();
    static const QStringList& privacyNames();
    // A time in milliseconds since the epoch as local "YYYY-MM-DD HH:MM"; "-" for a non-number.
    static QString date(std::optional<qint64> ms);
    // The avatar's letter: the first character (a whole code point) upper-cased, "?" for none.
    static QString initialOf(const QString& name);

    bool busy() const { return m_busy; }
    bool wide() const { return m_wide; }
    QString gender() const { return m_gender; }
    QString birthdate() const { return m_birthdate; }
    QString region() const { return m_region; }
    const std::optional<AccountSecurity>& securityData() const { return m_security; }
    bool securityLoading() const { return m_securityLoading; }
    AccountService* accounts() const { return m_accounts; }

    // The page's operations.
    void fill();
    // Runs `action` unless busy; a failure shows its message and closes the page when no account
    // is active any more.
    QCoro::Task<> run(Action action);
    QCoro::Task<std::optional<QStringList>> ask(
        QString titleKey, QList<AccountDialogs::AskField> fields, std::optional<QString> bodyKey = std::nullopt);
    QCoro::Task<> pickBirthdate();
    QCoro::Task<> pickCountry();
    QCoro::Task<> saveProfile();
    QCoro::Task<> togglePrivacy(QString name, bool on);
    QCoro::Task<> exportData();
    QCoro::Task<> support();
    QCoro::Task<> logout();
    QCoro::Task<> deleteAccount();
    // The staff card: pushes the admin console ("admin") with the account service.
    void openAdmin();

    // The security card's operations.
    QCoro::Task<> loadSecurity();
    QCoro::Task<> revoke(QString sessionId);
    QCoro::Task<> revokeOthers();
    QCoro::Task<> clearTrusted();
    QCoro::Task<> changePassword();
    QCoro::Task<> changeEmail();

    // Sets the region or birth date as the pickers do (nothing is sent until save).
    void setRegion(const QString& code);
    void setBirthdate(const QString& date);
    // Where the export is written; the default finds the downloads or documents folder.
    void setExportFolder(std::function<QString()> folder) { m_exportFolder = std::move(folder); }

    // The views, for tests and screenshots.
    QLineEdit* nameField() const { return m_nameEdit; }
    QLineEdit* usernameField() const { return m_usernameEdit; }
    QComboBox* genderBox() const { return m_genderBox; }
    QLabel* avatar() const { return m_avatar; }
    ElidedText* headerName() const { return m_headerName; }
    ElidedText* headerHandle() const { return m_headerHandle; }
    ElidedText* headerEmail() const { return m_headerEmail; }
    RoleBadge* roleBadge() const { return m_badge; }
    AccountCard* staffCard() const { return m_staff; }
    SecurityCard* securityCard() const { return m_securityCard; }
    AccountSwitch* privacySwitch(const QString& name) const { return m_switches.value(name); }
    QLabel* birthdateValue() const { return m_birthdateValue; }
    QLabel* regionValue() const { return m_regionValue; }
    QLabel* regionFlag() const { return m_regionFlag; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* logoutButton() const { return m_logout; }
    QPushButton* deleteButton() const { return m_delete; }
    // The column of each card in the current layout: 0 the left (or only) one, 1 the right one.
    int columnOf(const QWidget* card) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A change of the security lists: `call` on the signed-in service, then the message made of
    // its answer and the lists loaded again.
    using SecurityCall = std::function<QCoro::Task<qint64>(AccountService& service)>;
    using SecurityMessage = std::function<QString(const QObject* page, qint64 answer)>;
    QCoro::Task<> changeSecurity(SecurityCall call, SecurityMessage message);

    void start(Action action);
    void refresh();
    void setBusy(bool busy);
    void placeCards(bool wide);
    void showProfileRows();
    void fillGenderBox();
    void retranslate();
    void closeSelf();

    QWidget* makeHeader();
    AccountCard* makeStaffCard();
    AccountCard* makeProfileCard();
    AccountCard* makePrivacyCard();
    AccountCard* makeDataCard();
    QWidget* makeSignOutRow();
    QWidget* pickerRow(
        const QString& icon, const QString& labelKey, QLabel** value, QLabel** flag, std::function<void()> onClick);

    QPointer<AccountService> m_accounts;
    PageRoutes& m_routes;
    QString m_gender;
    QString m_birthdate;
    QString m_region;
    bool m_busy = false;
    bool m_wide = false;
    bool m_filled = false;
    std::optional<AccountSecurity> m_security;
    bool m_securityLoading = false;
    std::function<QString()> m_exportFolder;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QBoxLayout* m_left;
    QBoxLayout* m_right;
    QWidget* m_rightColumn;
    QWidget* m_header;
    QLabel* m_avatar;
    ElidedText* m_headerName;
    ElidedText* m_headerHandle;
    ElidedText* m_headerEmail;
    RoleBadge* m_badge;
    AccountCard* m_staff;
    AccountCard* m_profile;
    AccountCard* m_privacy;
    SecurityCard* m_securityCard;
    AccountCard* m_data;
    QWidget* m_signOut;
    QLineEdit* m_nameEdit;
    QLineEdit* m_usernameEdit;
    QComboBox* m_genderBox;
    QLabel* m_birthdateValue;
    QLabel* m_regionValue;
    QLabel* m_regionFlag = nullptr;
    QPushButton* m_save;
    QPushButton* m_logout;
    QPushButton* m_delete;
    QHash<QString, AccountSwitch*> m_switches;
    QList<QWidget*> m_busyControls;
};
