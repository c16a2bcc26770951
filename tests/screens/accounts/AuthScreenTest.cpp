/*
 * Tests the sign-in card that an account page shows when it is pushed in add mode, against the
 * fixture's fake hosted service. Each test opens a card with open(), fills its line edits, then
 * calls submit, resend or handle, or emits returnPressed. It then spins the event loop until the
 * card stops being busy, a text shows in the message bar, or the page's `closed` completion
 * resolves. The number of requests recorded on each API path shows what reached the service. Loops
 * pop the stack back to its first page after each case, so the next open() pushes a fresh page.
 */
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "AccountScreensFixture.h"
#include "screens/accounts/AccountParts.h"
#include "screens/accounts/AuthScreen.h"

namespace tavix::test {
namespace {

using Mode = AuthScreen::Mode;

class AuthScreenTest : public AccountScreensTest {
protected:
    // Pushes an account page with add set to true, where the auth card is expected. A failed
    // expectation does not stop the test, so the caller may still get whatever authScreen()
    // returns, null included.
    AuthScreen* open()
    {
        AccountScreen* page = push(true);
        EXPECT_TRUE(page->authScreen());
        return page->authScreen();
    }
    // True once the card reports not busy before spinUntil gives up. Used after a submit or resend
    // to know the request or the local check has finished.
    bool waitIdle(AuthScreen* auth)
    {
        return spinUntil([auth] { return !auth->busy(); });
    }
};

// One case refused before any request: the step to go to, the text of each field, and the key
// whose English text must reach the message bar.
struct RefusedSubmit {
    const char* name;
    Mode mode;
    const char* login;
    const char* userName;
    const char* email;
    const char* password;
    TextKey key;
};

TEST_F(AuthScreenTest, SubmitsThatFailTheLocalChecksSendNothingAndShowTheKeysText)
{
    // Spaces count as empty, so a login of three spaces is refused like a blank one. On sign-up
    // the name check comes before the others: with every field empty the name's text is the one
    // shown.
    const RefusedSubmit cases[] = {
        {"login of spaces", Mode::signIn, "   ", "", "", "secret", Texts::email_pass_required},
        {"no password", Mode::signIn, "amira", "", "", "", Texts::email_pass_required},
        {"empty name with everything empty", Mode::signUp, "", "", "", "", Texts::name_required},
        {"name of spaces", Mode::signUp, "", "  ", "a@example.com", "secret", Texts::name_required},
        {"no e-mail", Mode::signUp, "", "Amira", " ", "secret", Texts::email_pass_required},
        {"no password on sign-up", Mode::signUp, "", "Amira", "a@example.com", "", Texts::email_pass_required},
    };
    for (const RefusedSubmit& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's text is taken away first, so waitForMessage cannot match a message
        // left over from it.
        clearMessage();
        AuthScreen* auth = open();
        auth->goTo(c.mode);
        auth->loginField()->setText(QString::fromUtf8(c.login));
        auth->nameField()->setText(QString::fromUtf8(c.userName));
        auth->emailField()->setText(QString::fromUtf8(c.email));
        auth->passwordField()->setText(QString::fromUtf8(c.password));
        auth->submit();
        EXPECT_TRUE(waitForMessage(en(c.key)));
        EXPECT_TRUE(waitIdle(auth));
        EXPECT_EQ(auth->mode(), c.mode) << "the card stays on its step";
        // Dropping back to the first page makes the next open() push a new page and card rather
        // than reuse this one.
        stack->popToFirst();
    }
    // Checked once after every case has run: none of the six reached the login or register paths.
    EXPECT_TRUE(hosted->requestsTo(QStringLiteral("/api/login")).isEmpty());
    EXPECT_TRUE(hosted->requestsTo(QStringLiteral("/api/register")).isEmpty());
}

TEST_F(AuthScreenTest, TheCodeStepWithTrustStoresADeviceTokenSoTheNextSignInSkipsTheCode)
{
    FakeUser& user = hosted->addUser(QStringLiteral("u1"), QStringLiteral("Amira"), QStringLiteral("amira@example.com"),
        QStringLiteral("amira"), QStringLiteral("pw-amira"));
    // With needsCode set, the login is expected to answer with a code step rather than the user,
    // as the wait below asserts.
    user.needsCode = true;
    AuthScreen* auth = open();
    auth->loginField()->setText(QStringLiteral("amira"));
    auth->passwordField()->setText(QStringLiteral("pw-amira"));
    Q_EMIT auth->passwordField()->returnPressed(); // Enter in the password field submits
    // Both conditions are needed: the mode may change before the request state is cleared.
    ASSERT_TRUE(spinUntil([auth] { return auth->mode() == Mode::verify && !auth->busy(); }));
    // The masked address comes from the service's answer, and verify_sub shows it under its email
    // parameter.
    EXPECT_EQ(auth->maskedEmail(), QStringLiteral("a***@example.com"));
    EXPECT_EQ(auth->verifyText()->text(),
        en(Texts::verify_sub, {{QStringLiteral("email"), QStringLiteral("a***@example.com")}}));
    // The trust box starts checked, so submitting the code without touching it keeps a device
    // token.
    EXPECT_TRUE(auth->trustBox()->isChecked());
    EXPECT_EQ(auth->codeField()->maxLength(), 6);
    // code() gives the code the fake issued, so this verification succeeds.
    auth->codeField()->setText(hosted->code());
    auth->submit();
    ASSERT_TRUE(spinUntil([this] { return closed.isDone(); }));
    // A successful sign-in closes the page and resolves `closed` with true.
    EXPECT_EQ(closed.await_resume(), QVariant(true));
    EXPECT_TRUE(waitForMessage(en(Texts::signed_in_as, {{QStringLiteral("name"), QStringLiteral("@amira")}})));
    // Exactly one token is stored, and it belongs to u1.
    ASSERT_EQ(accounts->deviceTokens().size(), 1);
    EXPECT_EQ(accounts->deviceTokens().first().first, QStringLiteral("u1"));

    // The next sign-in is answered with the user at once and closes the card with true.
    AuthScreen* again = open();
    // This sign-in uses the e-mail address instead of the user name. The stored token lets the
    // service answer with the user directly, so /api/verify still holds only the first sign-in's
    // request.
    again->loginField()->setText(QStringLiteral("amira@example.com"));
    again->passwordField()->setText(QStringLiteral("pw-amira"));
    again->submit();
    ASSERT_TRUE(spinUntil([this] { return closed.isDone(); }));
    EXPECT_EQ(closed.await_resume(), QVariant(true));
    EXPECT_EQ(hosted->requestsTo(QStringLiteral("/api/verify")).size(), 1);
}

TEST_F(AuthScreenTest, ResendReplacesTheAddressOnlyWhenOneComesBack)
{
    AuthScreen* auth = open();
    // Feeding a step with no user, a challenge and a masked address puts the card on the verify
    // step without any request.
    auth->handle(AuthStep{std::nullopt, QStringLiteral("ch"), QStringLiteral("a***@example.com")});
    PeerRoute& resend = hosted->peer().on("POST", FakeHostedService::pathOf(QStringLiteral("/api/verify/resend")));
    // The first resend is answered with an empty object and the second with a new masked address.
    resend.replySequence(QList<PeerReply>{PeerReply::json(200, QJsonObject{}),
        PeerReply::json(200, QJsonObject{{QStringLiteral("email"), QStringLiteral("b***@example.com")}})});
    auth->resend();
    EXPECT_TRUE(waitForMessage(en(Texts::code_resent)));
    ASSERT_TRUE(waitIdle(auth));
    // The first answer carried no address, so the one from the code step stays.
    EXPECT_EQ(auth->maskedEmail(), QStringLiteral("a***@example.com"));
    clearMessage();
    auth->resend();
    // The second resend shows the same message text as the first, so the wait counts hits on the
    // route instead of watching the bar.
    ASSERT_TRUE(spinUntil([&] { return resend.hits() == 2 && !auth->busy(); }));
    EXPECT_EQ(auth->maskedEmail(), QStringLiteral("b***@example.com"));
    EXPECT_EQ(auth->mode(), Mode::verify);
}

TEST_F(AuthScreenTest, AnExpiredCodeReturnsTheCardToSignInWithTheServicesText)
{
    AuthScreen* auth = open();
    auth->goTo(Mode::forgot);
    auth->emailField()->setText(QStringLiteral("x@example.com"));
    Q_EMIT auth->emailField()->returnPressed(); // Enter submits in the e-mail field of this step
    // The reset message is set only from the forgot request's answer, and resetText must show it
    // as it is.
    ASSERT_TRUE(spinUntil([auth] { return auth->resetMessage().has_value() && !auth->busy(); }));
    EXPECT_EQ(auth->resetText()->text(), *auth->resetMessage());

    // A challenge the fake does not know makes it answer the code with its expiry text, which the
    // card shows as given rather than through a text key.
    auth->handle(AuthStep{std::nullopt, QStringLiteral("unknown challenge"), std::nullopt});
    auth->codeField()->setText(QStringLiteral("123456"));
    auth->submit();
    EXPECT_TRUE(waitForMessage(QStringLiteral("This code has expired.")));
    ASSERT_TRUE(waitIdle(auth));
    EXPECT_EQ(auth->mode(), Mode::signIn);
    // Leaving for sign-in also drops the reset message, so it does not reappear on the next forgot
    // step.
    EXPECT_FALSE(auth->resetMessage().has_value());
    EXPECT_EQ(auth->emailField()->text(), QStringLiteral("x@example.com")) << "typed texts stay";
}

TEST_F(AuthScreenTest, ASecondPressWhileARequestRunsSendsNothing)
{
    hosted->addUser(QStringLiteral("u1"), QStringLiteral("Amira"), QStringLiteral("a@example.com"),
        QStringLiteral("amira"), QStringLiteral("pw"));
    // The login answer is held back, so the card is still busy when the second submit and the
    // Enter press arrive.
    hosted->route("POST", QStringLiteral("/api/login")).delayHead(300);
    AuthScreen* auth = open();
    auth->loginField()->setText(QStringLiteral("amira"));
    auth->passwordField()->setText(QStringLiteral("pw"));
    auth->submit();
    EXPECT_TRUE(auth->busy());
    EXPECT_FALSE(auth->primaryButton()->isEnabled());
    auth->submit();
    Q_EMIT auth->passwordField()->returnPressed();
    ASSERT_TRUE(spinUntil([this] { return closed.isDone(); }));
    EXPECT_EQ(hosted->requestsTo(QStringLiteral("/api/login")).size(), 1);
}

// A service that holds every step back past the limit: each step ends with the time-out's text
// in the message bar and the card ready again, on the same step.
TEST_F(AuthScreenTest, AStepTheServiceDoesNotAnswerInTimeSaysSo)
{
    hosted->addUser(QStringLiteral("u1"), QStringLiteral("Amira"), QStringLiteral("a@example.com"),
        QStringLiteral("amira"), QStringLiteral("pw"));
    // Sets the service's limit below the hold on each path's answer, so every step below runs out
    // before the fake replies.
    accounts->setLimits(AccountService::Limits{2000});
    for (const char* path : {"/api/login", "/api/register", "/api/forgot"})
        hosted->route("POST", QString::fromLatin1(path)).delayHead(10000);
    const struct {
        Mode mode;
        const char* path;
    } cases[] = {{Mode::signIn, "/api/login"}, {Mode::signUp, "/api/register"}, {Mode::forgot, "/api/forgot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        clearMessage();
        AuthScreen* auth = open();
        auth->goTo(c.mode);
        // Every field is filled, whatever the step, so no local check stops the request; only the
        // time-out ends it, after exactly one request.
        auth->loginField()->setText(QStringLiteral("amira"));
        auth->nameField()->setText(QStringLiteral("Amira"));
        auth->emailField()->setText(QStringLiteral("a@example.com"));
        auth->passwordField()->setText(QStringLiteral("pw-secret"));
        auth->submit();
        EXPECT_TRUE(auth->busy());
        EXPECT_TRUE(waitForMessage(en(Texts::err_timeout)));
        EXPECT_TRUE(waitIdle(auth));
        EXPECT_TRUE(auth->primaryButton()->isEnabled());
        EXPECT_EQ(auth->mode(), c.mode);
        EXPECT_EQ(hosted->requestsTo(QString::fromLatin1(c.path)).size(), 1);
        stack->popToFirst();
    }
}

TEST_F(AuthScreenTest, ThePasswordIsMaskedWithBulletsUntilTheEyeShowsIt)
{
    AuthScreen* auth = open();
    QLineEdit* password = auth->passwordField();
    // Password echo mode, with the style sheet setting the character drawn in place of each
    // letter.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->styleSheet().contains(QStringLiteral("lineedit-password-character: 8226")));
    EXPECT_EQ(auth->eyeAction()->toolTip(), en(Texts::a11y_show));
    auth->eyeAction()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(auth->eyeAction()->toolTip(), en(Texts::a11y_hide));
    // Sign-up shows the user-name field in place of the login field; the password field and its
    // eye state stay.
    auth->goTo(Mode::signUp);
    EXPECT_TRUE(password->isVisible());
    EXPECT_FALSE(auth->loginField()->isVisible());
    EXPECT_TRUE(auth->usernameField()->isVisible());
}

} // namespace
} // namespace tavix::test
