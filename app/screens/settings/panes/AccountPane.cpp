/*
 * Builds the account section. A card states the fixed hosted-service address, then shows one row
 * per saved account read from the account service, and ends with a button that signs in or adds an
 * account. Each row and its overflow menu lead to managing the active account, switching to
 * another one or signing out. Switching and signing out are coroutines that await the service and
 * then report through the host's snackbar.
 */
#include "screens/settings/panes/AccountPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/net/Endpoints.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/AccountAvatar.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/settings/TapPanel.h"

using SettingsParts::withAlpha;

namespace {

// Resolves a text key against the context object, with optional named parameters.
QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

void AccountPane::build(QWidget* column, QVBoxLayout* layout)
{
    SettingsHost* page = host();
    const QColor accent = Kit::accent(column);
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::manageAccounts, text(column, Texts::accounts_title), std::nullopt, column);
    card.panel->setObjectName(QStringLiteral("accountsCard"));

    auto* lockRow = new QHBoxLayout;
    lockRow->setSpacing(8);
    lockRow->addWidget(SettingsParts::iconTile(
                           Icons::lock, QColor::fromRgba(SettingsStyle::greyColor), 0.0, 18, 16, false, card.panel),
        0, Qt::AlignTop);
    auto* lockTexts = new QVBoxLayout;
    lockTexts->setSpacing(2);
    // The address is fixed text, shown and never edited.
    QLabel* address =
        Kit::label(text(column, Texts::acc_server) + QStringLiteral(": ") + Endpoints::base(Endpoint::HostedService),
            SettingsStyle::smallPx + 1, Qt::white, 400, card.panel);
    address->setObjectName(QStringLiteral("accountServer"));
    address->setWordWrap(true);
    lockTexts->addWidget(address);
    QLabel* locked = Kit::label(text(column, Texts::acc_server_locked), SettingsStyle::smallPx,
        QColor::fromRgba(SettingsStyle::dimColor), 400, card.panel);
    locked->setWordWrap(true);
    lockTexts->addWidget(locked);
    lockRow->addLayout(lockTexts, 1);
    card.body->addLayout(lockRow);

    // Without an account service both values fall back to empty, so the card shows the logged-out
    // hint and a sign-in button.
    const QList<SavedAccount> accounts = deps().accounts ? deps().accounts->accounts() : QList<SavedAccount>();
    const std::optional<SavedAccount> active = deps().accounts ? deps().accounts->active() : std::nullopt;
    if (accounts.isEmpty()) {
        QLabel* hint = Kit::label(text(column, Texts::account_logged_out_hint), SettingsStyle::textPx,
            QColor::fromRgba(SettingsStyle::subtitleColor), 400, card.panel);
        hint->setObjectName(QStringLiteral("accountHint"));
        hint->setWordWrap(true);
        card.body->addWidget(hint);
    }
    // A row is active when its user id equals the active account's. With saved ids a and b and b
    // active, only b's row is tinted and checked.
    for (const SavedAccount& account : accounts)
        card.body->addWidget(accountRow(account, active && active->user.id == account.user.id, card.panel));

    QPushButton* add = Kit::filledButton(
        text(column, accounts.isEmpty() ? Texts::account_sign_in : Texts::add_account), accent, card.panel);
    add->setObjectName(QStringLiteral("accountAdd"));
    // openAccount receives true once at least one account is saved, which matches the add-account
    // label chosen just above.
    const bool adding = !accounts.isEmpty();
    // Using page as the connection context drops the connection when the host is destroyed.
    connect(add, &QPushButton::clicked, page, [page, adding] { Guard::start(page->openAccount(adding)); });
    card.body->addWidget(add, 0, Qt::AlignTrailing);
    layout->addWidget(card.panel);
}

QWidget* AccountPane::accountRow(const SavedAccount& account, bool active, QWidget* parent)
{
    SettingsHost* page = host();
    const QColor accent = Kit::accent(parent);
    auto* row = new TapPanel(parent);
    // The object name carries the user id, so each row gets its own name.
    row->setObjectName(QStringLiteral("accountRow_") + account.user.id);
    row->setRadius(SettingsStyle::tileRadius);
    row->setFill(
        active ? withAlpha(accent, SettingsStyle::activeRowTint) : withAlpha(Qt::white, SettingsStyle::plainRowWhite));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 4, 10);
    line->setSpacing(12);
    auto* avatar = new AccountAvatar(40, row);
    avatar->setName(account.user.name);
    if (active)
        avatar->setColors(accent, Kit::onAccent(accent));
    else
        avatar->setColors(withAlpha(Qt::white, SettingsStyle::avatarWhite), Qt::white);
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Shows @username when a non-empty username exists and the display name otherwise; a username
    // of x gives @x.
    const QString first = account.user.username && !account.user.username->isEmpty()
        ? QStringLiteral("@") + *account.user.username
        : account.user.name;
    texts->addWidget(Kit::label(first, SettingsStyle::textPx + 1, active ? accent : QColor(Qt::white), 700, row));
    texts->addWidget(Kit::label(
        account.user.email, SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::greyColor), 400, row));
    line->addLayout(texts, 1);
    if (active)
        line->addWidget(SettingsParts::iconTile(Icons::checkCircle, accent, 0.0, 22, 22, false, row));
    auto* more = new IconButton(Icons::moreVert, row);
    more->setObjectName(QStringLiteral("accountMenu"));
    line->addWidget(more);
    // The account is copied so the lambdas below keep their own value after the caller's reference
    // is gone.
    const SavedAccount chosen = account;
    connect(more, &QAbstractButton::clicked, page, [this, page, more, chosen, active] {
        // The menu is parented to the button and deletes itself on close, so each click creates
        // one menu and frees it.
        auto* menu = new QMenu(more);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The first action depends on the row: the active row opens account management and any
        // other row switches to its account. Sign-out is offered on every row.
        if (active) {
            connect(menu->addAction(text(page, Texts::account_manage)), &QAction::triggered, page,
                [page] { Guard::start(page->openAccount(false)); });
        } else {
            connect(menu->addAction(text(page, Texts::switch_account)), &QAction::triggered, page,
                [this, page, chosen] { Guard::start(switchAccount(chosen)); });
        }
        QAction* logout = menu->addAction(text(page, Texts::logout));
        connect(logout, &QAction::triggered, page, [this, page, chosen] { Guard::start(signOutAccount(chosen)); });
        logout->setIcon(Icons::icon(Icons::logout, QColor::fromRgba(SettingsStyle::dangerColor), 18));
        // Pops the menu up just below the button, at its lower-left corner in global coordinates.
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    // A tap on the row itself does the same thing as the menu's first action.
    connect(row, &TapPanel::tapped, page, [this, page, chosen, active] {
        if (active)
            Guard::start(page->openAccount(false));
        else
            Guard::start(switchAccount(chosen));
    });
    return row;
}

// Takes the account by value so it stays valid across the suspension. Returns early when there is
// no service. After the switch it stops if the guard no longer holds; otherwise it reloads the
// host and, if the guard still holds after load, names the account it switched to.
QCoro::Task<> AccountPane::switchAccount(SavedAccount account)
{
    SettingsHost* page = host();
    QPointer<AccountService> accounts = deps().accounts;
    if (!accounts)
        co_return;
    const PageGuard guard(page);
    auto switching = accounts->switchTo(account.user.id);
    co_await std::move(switching);
    if (!guard)
        co_return;
    page->load();
    if (guard)
        page->snack(text(page, Texts::switched_to, {{QStringLiteral("name"), account.user.handle()}}));
}

// Like switchAccount but without a reload. The service logs out that user id, and a snack confirms
// it only if the guard still holds after the await.
QCoro::Task<> AccountPane::signOutAccount(SavedAccount account)
{
    SettingsHost* page = host();
    QPointer<AccountService> accounts = deps().accounts;
    if (!accounts)
        co_return;
    const PageGuard guard(page);
    auto leaving = accounts->logout(account.user.id);
    co_await std::move(leaving);
    if (guard)
        page->snack(text(page, Texts::signed_out_account));
}
