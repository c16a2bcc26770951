#pragma once

#include <QPointer>
#include <QWidget>

class AccountDetailsScreen;
class AccountService;
class AuthScreen;
class LibraryTopBar;

// The account page the settings push: the details of the active account, or (when none is
// active, or `add` asks for another account) the sign-in card. It decides once, when built, and
// does not follow later changes of the account state. The sign-in card closes it with true once
// an account is signed in; otherwise it gives no result.
//
//     Completion closed = PageStack::of(this)->push(QStringLiteral("account"), new AccountScreen(accounts, add));
class AccountScreen : public QWidget {
    Q_OBJECT
public:
    explicit AccountScreen(AccountService* accounts, bool add = false, QWidget* parent = nullptr);

    // Exactly one of the two is set.
    AuthScreen* authScreen() const { return m_auth; }
    AccountDetailsScreen* detailsScreen() const { return m_details; }

private:
    AuthScreen* m_auth = nullptr;
    AccountDetailsScreen* m_details = nullptr;
};
