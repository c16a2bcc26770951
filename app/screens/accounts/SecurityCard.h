#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <optional>

#include "screens/accounts/AccountParts.h"

class AccountDetailsScreen;
class IconButton;
class QLabel;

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
