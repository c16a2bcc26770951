// The account pages, dialogs and the feedback dialog for scripts/screenshot.

#include <QCoroTask>
#include <QScrollArea>

#include "screens/accounts/AccountDetailsScreen.h"
#include "screens/accounts/AccountDialogs.h"
#include "screens/accounts/AccountScreen.h"
#include "screens/common/PageRoutes.h"
#include "screens/accounts/AuthScreen.h"
#include "screens/accounts/FeedbackDialog.h"
#include "screens/accounts/SecurityCard.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "catalog/ScreenCatalog.h"

namespace {

// Builds the account page with `true` as its third argument, then moves its auth screen to the
// given mode.
AccountScreen* authPage(ScreenContext& context, AuthScreen::Mode mode)
{
    auto* page =
        new AccountScreen(context.service<AccountService>(), *context.service<PageRoutes>(), true, context.window);
    page->authScreen()->goTo(mode);
    return page;
}

// The details page of the fixture's signed-in account.
AccountScreen* detailsPage(ScreenContext& context)
{
    return new AccountScreen(context.service<AccountService>(), *context.service<PageRoutes>(), false, context.window);
}

// The settled check for details pages: the page is ready when it has no details screen, or once
// its security data has arrived.
bool securityLoaded(QWidget* page)
{
    auto* screen = static_cast<AccountScreen*>(page);
    return !screen->detailsScreen() || screen->detailsScreen()->securityData().has_value();
}

// Each Registration is a namespace-scope object tying a screen name to its factory and, where
// given, a settled check.
const ScreenCatalog::Registration signIn(QStringLiteral("accounts.signin"),
    [](ScreenContext& context) -> QWidget* { return authPage(context, AuthScreen::Mode::signIn); });

const ScreenCatalog::Registration signUp(QStringLiteral("accounts.signup"),
    [](ScreenContext& context) -> QWidget* { return authPage(context, AuthScreen::Mode::signUp); });

const ScreenCatalog::Registration forgot(QStringLiteral("accounts.forgot"),
    [](ScreenContext& context) -> QWidget* { return authPage(context, AuthScreen::Mode::forgot); });

// Hands the sign-in screen an AuthStep with a challenge and a masked address to show.
const ScreenCatalog::Registration verify(QStringLiteral("accounts.verify"), [](ScreenContext& context) -> QWidget* {
    AccountScreen* page = authPage(context, AuthScreen::Mode::signIn);
    page->authScreen()->handle(AuthStep{std::nullopt, QStringLiteral("challenge"), QStringLiteral("a***@example.com")});
    return page;
});

const ScreenCatalog::Registration details(
    QStringLiteral("accounts.details"), [](ScreenContext& context) -> QWidget* { return detailsPage(context); },
    securityLoaded);

// The queued scroll runs only after the factory returns. The settled check scrolls again once the
// security data is loaded, so the grab shows the card where it has its final place.
const ScreenCatalog::Registration security(
    QStringLiteral("accounts.security"),
    [](ScreenContext& context) -> QWidget* {
        AccountScreen* page = detailsPage(context);
        if (AccountDetailsScreen* screen = page->detailsScreen()) {
            // Scrolls to the card once it has its data.
            QMetaObject::invokeMethod(
                screen,
                [screen] {
                    if (auto* scroll = screen->findChild<QScrollArea*>())
                        scroll->ensureWidgetVisible(screen->securityCard(), 0, 0);
                },
                Qt::QueuedConnection);
        }
        return page;
    },
    [](QWidget* page) {
        if (!securityLoaded(page))
            return false;
        // The cast holds because the page is the AccountScreen this registration's factory
        // returned.
        AccountDetailsScreen* screen = static_cast<AccountScreen*>(page)->detailsScreen();
        if (auto* scroll = screen->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(screen->securityCard(), 0, 0);
        return true;
    });

const ScreenCatalog::Registration region(
    QStringLiteral("accounts.region"),
    [](ScreenContext& context) -> QWidget* {
        AccountScreen* page = detailsPage(context);
        // Guard::start runs the picker task without waiting for it, so its dialog is open over the
        // page when the grab is taken.
        Guard::start(page->detailsScreen()->pickCountry());
        return page;
    },
    securityLoaded);

const ScreenCatalog::Registration birthdate(
    QStringLiteral("accounts.birthdate"),
    [](ScreenContext& context) -> QWidget* {
        AccountScreen* page = detailsPage(context);
        Guard::start(page->detailsScreen()->pickBirthdate());
        return page;
    },
    securityLoaded);

const ScreenCatalog::Registration support(
    QStringLiteral("accounts.support"),
    [](ScreenContext& context) -> QWidget* {
        AccountScreen* page = detailsPage(context);
        Guard::start(page->detailsScreen()->support());
        return page;
    },
    securityLoaded);

const ScreenCatalog::Registration deleting(
    QStringLiteral("accounts.delete"),
    [](ScreenContext& context) -> QWidget* {
        AccountScreen* page = detailsPage(context);
        Guard::start(page->detailsScreen()->deleteAccount());
        return page;
    },
    securityLoaded);

// Passing no account service opens the dialog as for a signed-out user, with "bug" as its kind.
const ScreenCatalog::Registration feedback(QStringLiteral("accounts.feedback"), [](ScreenContext& context) -> QWidget* {
    // Signed out: the contact fields show.
    AccountScreen* page = authPage(context, AuthScreen::Mode::signIn);
    Guard::start(showFeedbackDialog(page, nullptr, QStringLiteral("bug")));
    return page;
});

const ScreenCatalog::Registration feedbackSignedIn(
    QStringLiteral("accounts.feedback_signed_in"),
    [](ScreenContext& context) -> QWidget* {
        AccountScreen* page = detailsPage(context);
        // With the account service given, the dialog opens signed in, with "idea" as its kind.
        Guard::start(showFeedbackDialog(page, context.service<AccountService>(), QStringLiteral("idea")));
        return page;
    },
    securityLoaded);

} // namespace
