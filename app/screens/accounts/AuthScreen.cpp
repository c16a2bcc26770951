/*
 * Runs the sign-in card as one form whose widgets serve every step; showStep() shows the current
 * mode's title, fields and links and hides the rest. Submitting sends the current mode's step
 * coroutine through start() and run(). run() refuses a second submit while busy and awaits
 * AccountParts::attempt. Sign-in and sign-up answers go to handle(): a challenge switches to the
 * code step and keeps the masked address, while a user without a challenge reaches done(), which
 * closes the page with true. The fields m_challenge, m_masked and m_resetMessage carry state
 * between steps and feed showStep().
 */
#include "screens/accounts/AuthScreen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/AccountStyle.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/net/Endpoints.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"

namespace {

QString text(const QObject* context, TextKey key)
{
    return L::of(context, key);
}

} // namespace

AuthScreen::AuthScreen(AccountService* accounts, QWidget* parent) : QWidget(parent), m_accounts(accounts)
{
    setObjectName(QStringLiteral("authScreen"));
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 8, 0, 0);
    columnLayout->setSpacing(12);
    columnLayout->addLayout(buildServerNote(column));
    columnLayout->addWidget(buildForm(column));
    columnLayout->addStretch(1);

    // The connections are made here because buildForm creates the fields. Enter only submits from
    // the fields that enterSubmits accepts; in the others it does nothing.
    for (QLineEdit* field : {m_login, m_name, m_username, m_email, m_password, m_code}) {
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            if (enterSubmits(field))
                submit();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The column is at most AccountStyle::authColumnMax (460) wide, centred in the scrolling body.
    layout->addWidget(AccountParts::centredScroll(column, AccountStyle::authColumnMax, this));
    LocaleBinding::attach(this, [this] { retranslate(); });
    // Sets the visibility for the starting sign-in mode.
    showStep();
}

// The lock and the server the account lives on.
QHBoxLayout* AuthScreen::buildServerNote(QWidget* column)
{
    auto* serverRow = new QHBoxLayout;
    serverRow->setSpacing(8);
    auto* lock = new QLabel(column);
    lock->setPixmap(Icons::pixmap(Icons::lock, 16, Kit::accent(this)));
    serverRow->addWidget(lock, 0, Qt::AlignTop);
    // Starts empty; retranslate() fills it with the server address.
    m_server = Kit::paragraph(QString(), AccountStyle::smallPx, QColor::fromRgba(AccountStyle::greyText), 400, column);
    m_server->setObjectName(QStringLiteral("serverNote"));
    serverRow->addWidget(m_server, 1);
    return serverRow;
}

// The card with every step's title, fields, button and links; showStep() shows one step's.
CardPanel* AuthScreen::buildForm(QWidget* column)
{
    const QColor grey = QColor::fromRgba(AccountStyle::greyText);
    auto* card = new CardPanel(column);
    card->setRadius(AccountStyle::cardRadius);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 16);
    form->setSpacing(12);
    m_title = Kit::paragraph(QString(), AccountStyle::titlePx, Qt::white, 700, card);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    form->addWidget(m_title);

    m_forgotSub = Kit::paragraph(QString(), AccountStyle::bodyPx, grey, 400, card);
    m_verifySub = Kit::paragraph(QString(), AccountStyle::bodyPx, grey, 400, card);
    m_verifySub->setObjectName(QStringLiteral("verifyText"));
    form->addWidget(m_forgotSub);
    form->addWidget(m_verifySub);

    // Must run before the fieldBox calls, because each box takes its field as a child.
    buildFields(card);
    m_nameBox = fieldBox(m_name, &m_nameCaption);
    m_loginBox = fieldBox(m_login, &m_loginCaption);
    m_usernameBox = fieldBox(m_username, &m_usernameCaption);
    m_emailBox = fieldBox(m_email, &m_emailCaption);
    m_passwordBox = fieldBox(m_password, &m_passwordCaption);
    m_codeBox = fieldBox(m_code, &m_codeCaption);
    // The boxes are added in display order. The code box is kept out of this loop so that it sits
    // below the reset message.
    for (QWidget* box : {m_nameBox, m_loginBox, m_usernameBox, m_emailBox, m_passwordBox})
        form->addWidget(box);
    m_reset = Kit::paragraph(QString(), AccountStyle::bodyPx, Kit::accent(this), 600, card);
    m_reset->setObjectName(QStringLiteral("resetMessage"));
    form->addWidget(m_reset);
    form->addWidget(m_codeBox);
    m_trustBox = new AccountCheckBox(card);
    m_trustBox->setObjectName(QStringLiteral("trustDevice"));
    // The box starts from m_trust (true). The toggled connection keeps m_trust in step, and
    // verifyStep sends that value.
    m_trustBox->setChecked(m_trust);
    connect(m_trustBox, &QCheckBox::toggled, this, [this](bool on) { m_trust = on; });
    form->addWidget(m_trustBox);

    form->addSpacing(4);
    m_primary = new PrimaryButton(card);
    m_primary->setObjectName(QStringLiteral("submit"));
    connect(m_primary, &QPushButton::clicked, this, &AuthScreen::submit);
    form->addWidget(m_primary);

    form->addLayout(buildLinks());
    return card;
}

void AuthScreen::buildFields(QWidget* card)
{
    // Each field is created under the card and then reparented into its captioned box by fieldBox.
    m_name = Kit::field(QString(), QString(), card);
    m_login = Kit::field(QString(), QString(), card);
    m_username = Kit::field(QString(), QString(), card);
    m_email = Kit::field(QString(), QString(), card);
    m_password = Kit::field(QString(), QString(), card);
    m_code = Kit::field(QString(), QString(), card);
    m_login->setObjectName(QStringLiteral("login"));
    m_name->setObjectName(QStringLiteral("name"));
    m_username->setObjectName(QStringLiteral("username"));
    m_email->setObjectName(QStringLiteral("email"));
    m_password->setObjectName(QStringLiteral("password"));
    m_code->setObjectName(QStringLiteral("code"));
    // Input-method hints only: the fields accept any text.
    m_login->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    // Limits the code field to AccountStyle::codeLength (6) characters.
    m_code->setMaxLength(AccountStyle::codeLength);
    m_code->setAlignment(Qt::AlignCenter);
    QFont codeFont = Fonts::text(AccountStyle::codePx, 700);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, AccountStyle::codeSpacing);
    m_code->setFont(codeFont);
    AccountParts::makePasswordField(m_password);
    m_eye = m_password->addAction(
        Icons::icon(Icons::visibility, QColor::fromRgba(AccountStyle::greyText), 20), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("togglePassword"));
    // The eye flips the masking; setPasswordShown updates the echo mode, the icon and the tooltip
    // together.
    connect(m_eye, &QAction::triggered, this, [this] { setPasswordShown(!m_passwordShown); });
}

QVBoxLayout* AuthScreen::buildLinks()
{
    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    // Each key is both the button's object name and the runtime text key that retranslate() reads
    // back.
    m_toSignUp = link(QStringLiteral("no_account"), [this] { goTo(Mode::signUp); });
    m_toForgot = link(QStringLiteral("forgot_password"), [this] { goTo(Mode::forgot); });
    m_toSignIn = link(QStringLiteral("have_account"), [this] { goTo(Mode::signIn); });
    m_resend = link(QStringLiteral("resend_code"), [this] { resend(); });
    m_back = link(QStringLiteral("back_to_sign_in"), [this] { goTo(Mode::signIn); });
    // Every link is stacked here; showStep() picks which of them are visible.
    for (QPushButton* each : {m_toSignUp, m_toForgot, m_toSignIn, m_resend, m_back})
        links->addWidget(each, 0, Qt::AlignHCenter);
    return links;
}

AuthScreen::~AuthScreen()
{
    // Secrets go with the page.
    m_password->clear();
    m_code->clear();
}

QWidget* AuthScreen::fieldBox(QLineEdit* edit, QLabel** caption)
{
    // The box is created under the field's current parent, then the field moves into it. The
    // caption is returned through `caption` so the caller's member is set.
    auto* box = new QWidget(edit->parentWidget());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *caption = Kit::paragraph(QString(), AccountStyle::smallPx, QColor::fromRgba(AccountStyle::greyText), 600, box);
    layout->addWidget(*caption);
    edit->setParent(box);
    layout->addWidget(edit);
    return box;
}

QPushButton* AuthScreen::link(const QString& key, std::function<void()> onClick)
{
    QPushButton* button = Kit::textButton(QString(), Kit::accent(this), this);
    button->setObjectName(key);
    // Stored so retranslate() can look the label up again with each language change.
    button->setProperty("textKey", key);
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

bool AuthScreen::enterSubmits(const QLineEdit* field) const
{
    // Examples: Enter in the login or name field submits nothing, and Enter in the email field
    // submits only in forgot mode, since in sign-up the password still follows it.
    if (field == m_password || field == m_code)
        return true;
    return field == m_email && m_mode == Mode::forgot;
}

void AuthScreen::retranslate()
{
    // The address is isolated so it keeps its left-to-right order inside a right-to-left sentence.
    PlainText::set(m_server,
        text(this, Texts::acc_server) + QStringLiteral(": ")
            + AccountParts::isolated(Endpoints::base(Endpoint::HostedService)));
    m_forgotSub->setText(text(this, Texts::forgot_sub));
    m_loginCaption->setText(text(this, Texts::login_hint));
    m_nameCaption->setText(text(this, Texts::name));
    m_usernameCaption->setText(text(this, Texts::username));
    m_username->setPlaceholderText(text(this, Texts::username_hint));
    m_emailCaption->setText(text(this, Texts::email));
    m_passwordCaption->setText(text(this, Texts::password));
    m_password->setPlaceholderText(text(this, Texts::min4));
    m_codeCaption->setText(text(this, Texts::code));
    m_trustBox->setText(text(this, Texts::trust_device));
    for (QPushButton* each : {m_toSignUp, m_toForgot, m_toSignIn, m_resend, m_back})
        each->setText(L::ofRuntimeKey(this, each->property("textKey").toString()));
    // Reapplied so that the eye's tooltip changes language too.
    setPasswordShown(m_passwordShown);
    showStep();
}

void AuthScreen::setPasswordShown(bool shown)
{
    m_passwordShown = shown;
    m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(
        Icons::icon(shown ? Icons::visibilityOff : Icons::visibility, QColor::fromRgba(AccountStyle::greyText), 20));
    m_eye->setToolTip(text(this, shown ? Texts::a11y_hide : Texts::a11y_show));
}

void AuthScreen::showStep()
{
    // Both arrays are indexed by int(m_mode), so their order must follow the enum: signIn, signUp,
    // forgot, verify. Example: forgot is 2, giving the forgot_password title and the send_link
    // button.
    static const TextKey titles[] = {
        Texts::sign_in_to, Texts::new_account, Texts::forgot_password, Texts::verify_title};
    static const TextKey buttons[] = {Texts::login, Texts::register_, Texts::send_link, Texts::verify};
    const int step = int(m_mode);
    m_title->setText(text(this, titles[step]));
    m_primary->setLabel(text(this, buttons[step]));
    // Shows an empty address while no masked email is known.
    m_verifySub->setText(L::of(this, Texts::verify_sub, {{QStringLiteral("email"), m_masked.value_or(QString())}}));
    PlainText::set(m_reset, m_resetMessage.value_or(QString()));

    const bool signIn = m_mode == Mode::signIn;
    const bool signUp = m_mode == Mode::signUp;
    const bool forgot = m_mode == Mode::forgot;
    const bool verify = m_mode == Mode::verify;
    m_loginBox->setVisible(signIn);
    m_passwordBox->setVisible(signIn || signUp);
    m_nameBox->setVisible(signUp);
    m_usernameBox->setVisible(signUp);
    m_emailBox->setVisible(signUp || forgot);
    m_forgotSub->setVisible(forgot);
    // The reset message appears only in forgot mode, and only once a request has answered; goTo()
    // clears it.
    m_reset->setVisible(forgot && m_resetMessage.has_value());
    m_verifySub->setVisible(verify);
    m_codeBox->setVisible(verify);
    m_trustBox->setVisible(verify);
    m_toSignUp->setVisible(signIn);
    m_toForgot->setVisible(signIn);
    m_toSignIn->setVisible(signUp);
    m_resend->setVisible(verify);
    m_back->setVisible(forgot || verify);
}

void AuthScreen::goTo(Mode mode)
{
    m_mode = mode;
    // Any link navigation drops the reset message, while the typed texts stay.
    m_resetMessage.reset();
    showStep();
}

void AuthScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_primary->setBusy(busy);
    // Only the button and the links are disabled while busy; the fields stay editable.
    for (QPushButton* each : {m_toSignUp, m_toForgot, m_toSignIn, m_resend, m_back})
        each->setEnabled(!busy);
}

void AuthScreen::start(Action action)
{
    auto task = run(std::move(action));
    Guard::start(std::move(task));
}

void AuthScreen::submit()
{
    switch (m_mode) {
    // Each step makes its own guard, so the guard passed in is unused.
    case Mode::signIn: start([this](const PageGuard&) { return signInStep(); }); break;
    case Mode::signUp: start([this](const PageGuard&) { return signUpStep(); }); break;
    case Mode::forgot: start([this](const PageGuard&) { return forgotStep(); }); break;
    case Mode::verify: start([this](const PageGuard&) { return verifyStep(); }); break;
    }
}

void AuthScreen::resend()
{
    start([this](const PageGuard&) { return resendStep(); });
}

QCoro::Task<> AuthScreen::run(Action action)
{
    // A second submit, for example Enter pressed twice, returns here while the first is still
    // running.
    if (m_busy)
        co_return;
    const PageGuard guard = PageGuard::acrossProfiles(this);
    // Clears focus only from a widget inside this page.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    setBusy(true);
    auto attempt = AccountParts::attempt(guard, std::move(action));
    const AccountParts::Outcome outcome = co_await std::move(attempt);
    // A failure is handled only while the guard holds. Only an AccountException marked expired
    // sends the form back to sign-in; any other failure leaves the mode unchanged.
    if (outcome.failure && guard) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const AccountException& error) {
            if (error.expired)
                goTo(Mode::signIn);
        } catch (...) {
            // Only an expired session changes the mode.
        }
    }
    // If the guard no longer holds, busy is left set.
    if (guard)
        setBusy(false);
}

QCoro::Task<> AuthScreen::signInStep()
{
    const QString login = m_login->text();
    const QString password = m_password->text();
    // Validation throws before any request is made. The login is trimmed only for the emptiness
    // test and is sent as typed. The password is not trimmed, so one made only of spaces passes.
    if (login.trimmed().isEmpty() || password.isEmpty())
        throw AccountException(QStringLiteral("email_pass_required"));
    if (!m_accounts)
        throw AccountException(QStringLiteral("unexpected_error"));
    // Made after validation, so the answer is handled only while the guard still holds.
    const PageGuard guard = PageGuard::acrossProfiles(this);
    auto request = m_accounts->login(login, password);
    const AuthStep step = co_await std::move(request);
    if (guard)
        handle(step);
}

QCoro::Task<> AuthScreen::signUpStep()
{
    if (m_name->text().trimmed().isEmpty())
        throw AccountException(QStringLiteral("name_required"));
    const QString email = m_email->text();
    const QString password = m_password->text();
    if (email.trimmed().isEmpty() || password.isEmpty())
        throw AccountException(QStringLiteral("email_pass_required"));
    if (!m_accounts)
        throw AccountException(QStringLiteral("unexpected_error"));
    const PageGuard guard = PageGuard::acrossProfiles(this);
    // Name and username are sent as typed; only the name is required locally, so an empty username
    // is passed on.
    auto request = m_accounts->registerAccount(m_name->text(), m_username->text(), email, password);
    const AuthStep step = co_await std::move(request);
    if (guard)
        handle(step);
}

QCoro::Task<> AuthScreen::forgotStep()
{
    if (!m_accounts)
        throw AccountException(QStringLiteral("unexpected_error"));
    const PageGuard guard = PageGuard::acrossProfiles(this);
    // The email is not checked here, so an empty field goes to the service, which decides.
    auto request = m_accounts->forgotPassword(m_email->text());
    const QString message = co_await std::move(request);
    if (!guard)
        co_return;
    // The service's text is kept and shown below the email field.
    m_resetMessage = message;
    showStep();
}

QCoro::Task<> AuthScreen::verifyStep()
{
    if (!m_accounts)
        throw AccountException(QStringLiteral("unexpected_error"));
    const PageGuard guard = PageGuard::acrossProfiles(this);
    // Sends an empty challenge when none was received, along with the trust choice from the check
    // box.
    auto request = m_accounts->verify(m_challenge.value_or(QString()), m_code->text(), m_trust);
    const AppUser user = co_await std::move(request);
    if (guard)
        done(user);
}

QCoro::Task<> AuthScreen::resendStep()
{
    if (!m_accounts)
        throw AccountException(QStringLiteral("unexpected_error"));
    const PageGuard guard = PageGuard::acrossProfiles(this);
    auto request = m_accounts->resendCode(m_challenge.value_or(QString()));
    const std::optional<QString> address = co_await std::move(request);
    if (!guard)
        co_return;
    // When the resend answers with no address, the previous masked address is kept.
    if (address)
        m_masked = address;
    showStep();
    AccountParts::snack(this, text(this, Texts::code_resent));
}

void AuthScreen::handle(const AuthStep& step)
{
    // An answer with neither a challenge nor a user changes nothing, and the form stays on its
    // step.
    if (!step.challenge) {
        if (step.user)
            done(*step.user);
        return;
    }
    m_challenge = step.challenge;
    // Replaced even when the step carries no email, which clears the shown address.
    m_masked = step.email;
    // Clears the previous code so its digits do not carry into the new challenge.
    m_code->clear();
    m_mode = Mode::verify;
    showStep();
    m_code->setFocus();
}

void AuthScreen::done(const AppUser& user)
{
    AccountParts::snack(this, L::of(this, Texts::signed_in_as, {{QStringLiteral("name"), user.handle()}}));
    // The result is true. closePage returns false when no page stack holds this page; that is
    // ignored, so the page then stays open after the snack.
    AccountParts::closePage(this, true);
}
