#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/accounts/AuthStep.h"

#include "screens/accounts/AccountParts.h"
#include "services/accounts/AccountService.h"
class CardPanel;
class PrimaryButton;
class QHBoxLayout;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The sign-in card: sign-in, registration, the password-reset request and the mailed 6-digit
// code, one step at a time. Once an account is signed in it shows "signed_in_as" and closes the
// page it is on with true.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { signIn, signUp, forgot, verify };

    explicit AuthScreen(AccountService* accounts, QWidget* parent = nullptr);
    ~AuthScreen() override;

    Mode mode() const { return m_mode; }
    bool busy() const { return m_busy; }
    bool trust() const { return m_trust; }
    std::optional<QString> challenge() const { return m_challenge; }
    std::optional<QString> maskedEmail() const { return m_masked; }
    std::optional<QString> resetMessage() const { return m_resetMessage; }

    // Goes to a step as its links do: the typed texts stay, the reset message goes.
    void goTo(Mode mode);
    // The primary button (or Enter in a submitting field).
    void submit();
    // "Send a new code".
    void resend();
    // Takes a step's answer: the code step when it carries a challenge, else done.
    void handle(const AuthStep& step);

    QLineEdit* loginField() const { return m_login; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* codeField() const { return m_code; }
    QCheckBox* trustBox() const { return m_trustBox; }
    PrimaryButton* primaryButton() const { return m_primary; }
    QAction* eyeAction() const { return m_eye; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* verifyText() const { return m_verifySub; }
    QLabel* resetText() const { return m_reset; }

private:
    using Action = AccountParts::Action;
    QCoro::Task<> run(Action action);
    QCoro::Task<> signInStep();
    QCoro::Task<> signUpStep();
    QCoro::Task<> forgotStep();
    QCoro::Task<> verifyStep();
    QCoro::Task<> resendStep();
    void done(const AppUser& user);
    void start(Action action);

    // The parts the constructor builds.
    QHBoxLayout* buildServerNote(QWidget* column);
    CardPanel* buildForm(QWidget* column);
    void buildFields(QWidget* card);
    QVBoxLayout* buildLinks();
    QWidget* fieldBox(QLineEdit* edit, QLabel** caption);
    QPushButton* link(const QString& key, std::function<void()> onClick);
    void setBusy(bool busy);
    void setPasswordShown(bool shown);
    void retranslate();
    void showStep();
    bool enterSubmits(const QLineEdit* field) const;

    QPointer<AccountService> m_accounts;
    Mode m_mode = Mode::signIn;
    bool m_busy = false;
    bool m_trust = true;
    bool m_passwordShown = false;
    std::optional<QString> m_challenge;
    std::optional<QString> m_masked;
    std::optional<QString> m_resetMessage;

    QLabel* m_server;
    QLabel* m_title;
    QLabel* m_forgotSub;
    QLabel* m_verifySub;
    QLineEdit* m_login;
    QLineEdit* m_name;
    QLineEdit* m_username;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLineEdit* m_code;
    QAction* m_eye;
    QCheckBox* m_trustBox;
    QLabel* m_reset;
    PrimaryButton* m_primary;
    QWidget* m_loginBox;
    QWidget* m_nameBox;
    QWidget* m_usernameBox;
    QWidget* m_emailBox;
    QWidget* m_passwordBox;
    QWidget* m_codeBox;
    QLabel* m_loginCaption = nullptr;
    QLabel* m_nameCaption = nullptr;
    QLabel* m_usernameCaption = nullptr;
    QLabel* m_emailCaption = nullptr;
    QLabel* m_passwordCaption = nullptr;
    QLabel* m_codeCaption = nullptr;
    QPushButton* m_toSignUp;
    QPushButton* m_toForgot;
    QPushButton* m_toSignIn;
    QPushButton* m_back;
    QPushButton* m_resend;
};
