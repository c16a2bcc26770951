/*
 * Builds a top bar over one body, chosen once here, and keeps the bar's title in the current
 * language through LocaleBinding.
 */
#include "screens/accounts/AccountScreen.h"

#include <QVBoxLayout>

#include "screens/accounts/AccountDetailsScreen.h"
#include "screens/accounts/AuthScreen.h"
#include "services/accounts/AccountService.h"
#include "services/locale/L.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/kit/pages/LibraryTopBar.h"

AccountScreen::AccountScreen(AccountService* accounts, PageRoutes& routes, bool add, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new LibraryTopBar(true, this);
    layout->addWidget(bar);
    // A null service, or `add` being true, leads to the sign-in card; the details appear only for
    // a service that is present and signed in.
    if (!add && accounts && accounts->isSignedIn()) {
        m_details = new AccountDetailsScreen(accounts, routes, this);
        layout->addWidget(m_details, 1);
    } else {
        m_auth = new AuthScreen(accounts, this);
        layout->addWidget(m_auth, 1);
    }
    LocaleBinding::attach(bar, [this, bar] { bar->setTitle(L::of(this, Texts::account_screen_title)); });
}
