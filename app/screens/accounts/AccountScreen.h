#pragma once

#include <QPointer>
#include <QWidget>

class AccountDetailsScreen;
class AccountService;
class AuthScreen;
class LibraryTopBar;
class PageRoutes;

// The account page the settings push: the details of the active account, or (when none is
// active, or `add` asks for another account) the sign-in card. It decides once, when built, and
// does not follow later changes of the account state. The sign-in card closes it with true once
// an account is signed in; otherwise it gives no result. Screens ask for it as Route::account;
// the details ask `routes` for the admin console.
class AccountScreen : public QWidget {
    Q_OBJECT
public:
    AccountScreen(AccountService* accounts, PageRoutes& routes, bool add = false, QWidget* parent = nullptr);

    // Exactly one of the two is set.
    AuthScreen* authScreen() const { return m_auth; }
    AccountDetailsScreen* detailsScreen() const { return m_details; }

private:
    AuthScreen* m_auth = nullptr;
    AccountDetailsScreen* m_details = nullptr;
};
