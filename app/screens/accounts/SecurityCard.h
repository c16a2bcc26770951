#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <optional>

#include "models/account/AccountSecurity.h"
#include "screens/accounts/AccountParts.h"

class AccountDetailsScreen;
class IconButton;
class QLabel;
class QVBoxLayout;

// The security card of the account details page: e-mail state, password age, the signed-in
// devices with their sign-out buttons, and the remembered devices. It draws the page's security
// data and hands every action to the page.
class SecurityCard : public AccountCard {
    Q_OBJECT
public:
    explicit SecurityCard(AccountDetailsScreen* page, QWidget* parent = nullptr);

    // Draws the data again (after a load, or its start).
    void render();
    // Actions follow the page's busy state; the close buttons stay enabled.
    void setBusy(bool busy);

    // What is drawn, for tests.
    struct SessionRow {
        QString title;
        QString subtitle;
        bool current = false;
        bool closable = false;
    };
    QList<SessionRow> sessionRows() const { return m_rows; }
    bool showsSpinner() const { return m_spinnerShown; }
    bool showsData() const { return m_dataShown; }
    QString emailText() const { return m_emailText; }
    QString passwordText() const { return m_passwordText; }
    QString trustedText() const { return m_trustedText; }
    bool hasRevokeOthers() const { return m_revokeOthers != nullptr; }
    // The close button of the session row `index`, or null.
    IconButton* closeButton(int index) const { return m_closeButtons.value(index); }
    ActionRow* action(TextKey key) const;

private:
    void clear();
    // The parts of a drawn card, top to bottom.
    void addAccountState(QVBoxLayout* column, const AccountSecurity& security);
    void addSessions(QVBoxLayout* column, const QList<AccountSession>& sessions);
    void addSession(QVBoxLayout* column, const AccountSession& session);
    IconButton* closeButtonFor(const QString& sessionId);
    void addTrustedDevices(QVBoxLayout* column, qint64 trustedDevices);
    // An action row that hands its click to the page.
    ActionRow* addAction(
        QVBoxLayout* column, const QString& icon, TextKey key, std::function<QCoro::Task<>(AccountDetailsScreen*)> run);

    QPointer<AccountDetailsScreen> m_page;
    QWidget* m_content = nullptr;
    QList<SessionRow> m_rows;
    QList<IconButton*> m_closeButtons;
    QList<ActionRow*> m_actions;
    ActionRow* m_revokeOthers = nullptr;
    bool m_spinnerShown = false;
    bool m_dataShown = false;
    bool m_busy = false;
    QString m_emailText;
    QString m_passwordText;
    QString m_trustedText;
};
