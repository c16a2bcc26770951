// The account details page's layout, state and actions.
#include "screens/accounts/AccountDetailsScreen.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/AccountStyle.h"
#include "screens/accounts/Regions.h"
#include "screens/accounts/RoleBadge.h"
#include "screens/accounts/SecurityCard.h"
#include "screens/common/PageRoutes.h"
#include "services/accounts/AccountExportFile.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/text/ElidedText.h"

// The columns are rebuilt only when the width crosses AccountStyle::wideBreakpoint, compared
// against the last mode in m_wide; resizes that stay within one mode leave the layout alone.
void AccountDetailsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= AccountStyle::wideBreakpoint;
    if (wide != m_wide)
        placeCards(wide);
}

// Security data is loaded once per page, on the first show only; m_filled is set before the load
// starts, so showing the page again does not start a second load.
void AccountDetailsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_filled)
        return;
    m_filled = true;
    auto loading = loadSecurity();
    Guard::start(std::move(loading));
}

// Empties both columns and refills them. The wide mode puts profile and sign-out on the left and
// staff, security, privacy and data on the right. The narrow mode stacks all six cards in the left
// column.
void AccountDetailsScreen::placeCards(bool wide)
{
    m_wide = wide;
    const QList<QWidget*> cards{m_staff, m_profile, m_privacy, m_securityCard, m_data, m_signOut};
    for (QBoxLayout* column : {m_left, m_right}) {
        // Deleting the layout item frees only its slot in the layout; the card widgets stay
        // parented and are added again below.
        while (QLayoutItem* item = column->takeAt(0))
            delete item; // the cards stay; only their places go
    }
    if (wide) {
        m_left->addWidget(m_profile);
        m_left->addWidget(m_signOut);
        m_right->addWidget(m_staff);
        m_right->addWidget(m_securityCard);
        m_right->addWidget(m_privacy);
        m_right->addWidget(m_data);
    } else {
        for (QWidget* card :
            {static_cast<QWidget*>(m_staff), static_cast<QWidget*>(m_profile), static_cast<QWidget*>(m_privacy),
                static_cast<QWidget*>(m_securityCard), static_cast<QWidget*>(m_data), m_signOut})
            m_left->addWidget(card);
    }
    m_left->addStretch(1);
    if (wide)
        m_right->addStretch(1);
    // m_left's parent is the row that holds both columns, and stretch index 1 is the right column;
    // dropping it to 0 in narrow mode lets the left column take the full width.
    if (auto* columns = qobject_cast<QBoxLayout*>(m_left->parent()))
        columns->setStretch(1, wide ? 1 : 0);
    m_content->setMaximumWidth(wide ? AccountStyle::wideContentMax : AccountStyle::narrowContentMax);
}

// Returns 0 for a card in the left column and 1 for anything else, including a widget in neither
// column.
int AccountDetailsScreen::columnOf(const QWidget* card) const
{
    return m_left->indexOf(const_cast<QWidget*>(card)) >= 0 ? 0 : 1;
}

// Every caption label is found by the object name "caption" and carries its text key in the
// "textKey" property; labels without a key are skipped. The gender box is rebuilt because its item
// texts are translated.
void AccountDetailsScreen::retranslate()
{
    for (QLabel* caption : findChildren<QLabel*>(QStringLiteral("caption"))) {
        const QString key = caption->property("textKey").toString();
        if (!key.isEmpty())
            caption->setText(L::ofRuntimeKey(this, key));
    }
    m_usernameEdit->setPlaceholderText(L::of(this, Texts::username_hint));
    m_save->setText(L::of(this, Texts::save));
    m_logout->setText(L::of(this, Texts::logout));
    m_delete->setText(L::of(this, Texts::delete_account));
    fillGenderBox();
    showProfileRows();
    m_securityCard->render();
}

// With no service or no signed-in user, the whole scroll area is hidden and nothing else is
// touched. A privacy switch whose name is missing from the user's map shows off.
void AccountDetailsScreen::refresh()
{
    const std::optional<AppUser> user = m_accounts ? m_accounts->user() : std::nullopt;
    m_scroll->setVisible(user.has_value());
    if (!user)
        return;
    m_avatar->setText(initialOf(user->name));
    m_headerName->setText(user->name);
    const QString username = user->username.value_or(QString());
    m_headerHandle->setVisible(!username.isEmpty());
    m_headerHandle->setText(username.isEmpty() ? QString() : QStringLiteral("@") + username);
    m_headerEmail->setText(user->email);
    m_badge->setRole(user->role.value_or(QString()));
    m_staff->setVisible(user->isStaff());
    // Sets each switch from the service's current map; this is also how togglePrivacy settles a
    // switch after a request.
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it)
        it.value()->setOn(user->privacy.value(it.key(), false));
}

// Copies the user into the edit fields and into the pending gender, birthdate and region. Only the
// constructor calls this, while refresh runs on every service change, so edits that have not been
// saved are not overwritten by later changes.
void AccountDetailsScreen::fill()
{
    const std::optional<AppUser> user = m_accounts ? m_accounts->user() : std::nullopt;
    if (!user)
        return;
    m_nameEdit->setText(user->name);
    m_usernameEdit->setText(user->username.value_or(QString()));
    m_gender = user->gender.value_or(QString());
    m_birthdate = user->birthdate.value_or(QString());
    m_region = user->country.value_or(QString());
    fillGenderBox();
    showProfileRows();
}

// The first item, "not set", carries empty data. The current item is found by its data; findData's
// -1 for an unmatched value becomes index 0.
void AccountDetailsScreen::fillGenderBox()
{
    m_genderBox->clear();
    m_genderBox->addItem(L::of(this, Texts::not_set), QString());
    for (const QString& each : genders())
        m_genderBox->addItem(L::ofRuntimeKey(this, QStringLiteral("gender_") + each), each);
    // A stored value outside the list is kept and shown as it is, so saving never clears it.
    if (!m_gender.isEmpty() && !genders().contains(m_gender))
        m_genderBox->addItem(m_gender, m_gender);
    m_genderBox->setCurrentIndex(std::max(0, m_genderBox->findData(m_gender)));
}

// Empty values show the "not set" text; the flag comes from Regions::flag for the pending region
// code.
void AccountDetailsScreen::showProfileRows()
{
    const QString notSet = L::of(this, Texts::not_set);
    PlainText::set(m_birthdateValue, m_birthdate.isEmpty() ? notSet : m_birthdate);
    PlainText::set(m_regionValue, m_region.isEmpty() ? notSet : m_region);
    PlainText::set(m_regionFlag, Regions::flag(m_region));
}

void AccountDetailsScreen::setRegion(const QString& code)
{
    m_region = code;
    showProfileRows();
}

void AccountDetailsScreen::setBirthdate(const QString& date)
{
    m_birthdate = date;
    showProfileRows();
}

// Enables or disables every control registered in m_busyControls together, plus the security card,
// so no second action can be started from the page while one runs.
void AccountDetailsScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* control : m_busyControls)
        control->setEnabled(!busy);
    m_securityCard->setBusy(busy);
}

void AccountDetailsScreen::closeSelf()
{
    AccountParts::closePage(this);
}

// Starts run as a detached task through Guard::start; the caller does not wait for it.
void AccountDetailsScreen::start(Action action)
{
    auto task = run(std::move(action));
    Guard::start(std::move(task));
}

// Runs at most one action at a time: a call made while busy returns at once and does nothing. The
// guard spans profile switches. After a failure that leaves no signed-in user, the page closes
// itself. The busy state is cleared only if the page is still valid.
QCoro::Task<> AccountDetailsScreen::run(Action action)
{
    if (m_busy)
        co_return;
    const PageGuard guard = PageGuard::acrossProfiles(this);
    setBusy(true);
    auto attempt = AccountParts::attempt(guard, std::move(action));
    const AccountParts::Outcome outcome = co_await std::move(attempt);
    // The failure is checked together with the sign-in state, so an ordinary error such as a
    // rejected save keeps the page open.
    if (outcome.failure && guard && (!m_accounts || !m_accounts->isSignedIn()))
        closeSelf();
    if (guard)
        setBusy(false);
}

QCoro::Task<std::optional<QStringList>> AccountDetailsScreen::ask(
    QString titleKey, QList<AccountDialogs::AskField> fields, std::optional<QString> bodyKey)
{
    auto asking = AccountDialogs::ask(this, titleKey, fields, bodyKey);
    co_return co_await std::move(asking);
}

// The chosen date is applied only when the dialog returned one and the page is still valid; it is
// held as pending until the profile is saved.
QCoro::Task<> AccountDetailsScreen::pickBirthdate()
{
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto picking = AccountDialogs::pickBirthdate(this, m_birthdate);
    const std::optional<QString> chosen = co_await std::move(picking);
    if (chosen && shown)
        setBirthdate(*chosen);
}

// Same flow as pickBirthdate: a cancelled picker, or a page that is gone, leaves the pending
// region unchanged.
QCoro::Task<> AccountDetailsScreen::pickCountry()
{
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto picking = AccountDialogs::pickRegion(this, m_region);
    const std::optional<QString> chosen = co_await std::move(picking);
    if (chosen && shown)
        setRegion(*chosen);
}

// Name and username are trimmed before sending; gender, birthdate and region come from the pending
// members, not from the widgets. The confirmation shows only if the page is still valid once the
// update finishes.
QCoro::Task<> AccountDetailsScreen::saveProfile()
{
    if (!m_accounts)
        throw AccountException(QStringLiteral("err_not_signed_in"));
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto saving = m_accounts->updateProfile(
        m_nameEdit->text().trimmed(), m_usernameEdit->text().trimmed(), m_gender, m_birthdate, m_region);
    co_await std::move(saving);
    if (shown)
        AccountParts::snack(this, L::of(this, Texts::profile_saved));
}

// Copies the user's whole privacy map, changes the one named entry, and sends the full map through
// run, so the busy rules apply.
QCoro::Task<> AccountDetailsScreen::togglePrivacy(QString name, bool on)
{
    const PageGuard guard = PageGuard::acrossProfiles(this);
    auto running = run([service = m_accounts, name, on](const PageGuard&) -> QCoro::Task<> {
        if (!service || !service->user())
            throw AccountException(QStringLiteral("err_not_signed_in"));
        QMap<QString, bool> privacy = service->user()->privacy;
        privacy.insert(name, on);
        auto sending = service->setPrivacy(privacy);
        co_await std::move(sending);
    });
    co_await std::move(running);
    // The switch shows what the service holds: the new value, or the old one after a failure.
    if (guard)
        refresh();
}

// Fetches the export and writes it to the folder given by m_exportFolder when that is set,
// otherwise to AccountExportFile's default folder. The write happens even if the page is gone;
// only the confirmation depends on the guard.
QCoro::Task<> AccountDetailsScreen::exportData()
{
    if (!m_accounts)
        throw AccountException(QStringLiteral("err_not_signed_in"));
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto fetching = m_accounts->exportData();
    const nlohmann::ordered_json exported = co_await std::move(fetching);
    const QString folder = m_exportFolder ? m_exportFolder() : AccountExportFile::folder();
    const QString path = AccountExportFile::write(exported, folder, QDateTime::currentMSecsSinceEpoch());
    if (shown)
        AccountParts::snack(this, L::of(this, Texts::export_saved, {{QStringLiteral("path"), path}}));
}

// The support form is asked for outside run, so the page is busy only while the request is sent,
// not while the user types. Nothing is sent if the form is cancelled or the page is gone.
QCoro::Task<> AccountDetailsScreen::support()
{
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto asking = AccountDialogs::askSupport(this);
    const std::optional<AccountDialogs::SupportRequest> request = co_await std::move(asking);
    if (!request || !shown)
        co_return;
    auto running = run([this, service = m_accounts, form = *request](const PageGuard& guard) -> QCoro::Task<> {
        if (!service || !service->user())
            throw AccountException(QStringLiteral("err_not_signed_in"));
        const AppUser user = *service->user();
        auto sending = service->sendSupport(user.name, user.email, form.topic, form.message);
        const QString ticket = co_await std::move(sending);
        // Captures this, but touches the page only after checking the guard that run passes in.
        if (guard)
            AccountParts::snack(this, L::of(this, Texts::support_sent, {{QStringLiteral("ticket"), ticket}}));
    });
    co_await std::move(running);
}

// Does not go through run, so it neither checks nor sets the busy state. With no service it does
// nothing; the page closes only if it is still valid after logout finishes.
QCoro::Task<> AccountDetailsScreen::logout()
{
    if (!m_accounts)
        co_return;
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto leaving = m_accounts->logout();
    co_await std::move(leaving);
    if (!shown)
        co_return;
    AccountParts::snack(this, L::of(this, Texts::signed_out));
    closeSelf();
}

// Asks for the password first, outside the busy state. A cancelled dialog does nothing, and an
// empty password only shows a hint without sending any request.
QCoro::Task<> AccountDetailsScreen::deleteAccount()
{
    const PageGuard shown = PageGuard::acrossProfiles(this);
    auto asking = ask(QStringLiteral("delete_account_title"), {{QStringLiteral("password"), true}},
        QStringLiteral("delete_account_confirm"));
    const std::optional<QStringList> answer = co_await std::move(asking);
    if (!answer || !shown)
        co_return;
    const QString password = answer->value(0);
    if (password.isEmpty()) {
        AccountParts::snack(this, L::of(this, Texts::pass_required));
        co_return;
    }
    auto running = run([this, service = m_accounts, password](const PageGuard& guard) -> QCoro::Task<> {
        if (!service)
            throw AccountException(QStringLiteral("err_not_signed_in"));
        auto deleting = service->deleteAccount(password);
        co_await std::move(deleting);
        if (!guard)
            co_return;
        AccountParts::snack(this, L::of(this, Texts::account_deleted));
        closeSelf();
    });
    co_await std::move(running);
}

// Ignored while an action runs or when there is no service.
void AccountDetailsScreen::openAdmin()
{
    if (m_busy || !m_accounts)
        return;
    m_routes.open(Route::admin());
}
