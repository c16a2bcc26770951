/*
 * Builds the admin accounts tab as a search box, a busy bar, then panels for the looked-up account
 * and for the staff list, which redraw rebuilds from the tab's state (m_user, m_quota, m_staff,
 * m_busy). Searches, role changes and premium grants go through run, which sets the busy flag,
 * redraws so the controls disable, awaits the service call under a PageGuard and shows a failure
 * in a message bar. Answers land in showLookup or showStaff, which store them and redraw. The
 * staff list loads on the first showing and again after each role change; clicks on buttons inside
 * the rebuilt panels start their work queued.
 */
#include "screens/admin/AdminAccountsTab.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/accounts/RoleBadge.h"
#include "screens/admin/AdminParts.h"
#include "services/common/IgnoredError.h"
#include "widgets/common/ChipFlow.h"
#include "screens/admin/ClickableRow.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageTask.h"
#include "widgets/kit/text/Label.h"

namespace {

// Starts `body` after the click that asked for it has finished: the redraw it causes may
// delete the button that was clicked.
void afterClick(QAbstractButton* button, QObject* context, std::function<void()> body)
{
    // The queued call runs from the event loop after the clicked signal has returned; the
    // connection is tied to `context`, so it ends when `context` is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, context,
        [context, body] { QMetaObject::invokeMethod(context, body, Qt::QueuedConnection); });
}

QLabel* iconLabel(const QString& icon, const QColor& color, QWidget* parent)
{
    // A fixed 22 by 22 label holding a 22-pixel icon, so the header row keeps its height whatever
    // the pixmap.
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, 22, color));
    label->setFixedSize(22, 22);
    return label;
}

} // namespace

AdminAccountsTab::AdminAccountsTab(AccountService* accounts, QWidget* parent) : QWidget(parent), m_accounts(accounts)
{
    // Column order is fixed: the search box at index 0 and the bar at 1; redraw inserts the cards
    // at 2 and 3, and the stretch added last stays below them.
    m_column = AdminParts::centredColumn(this, QMargins(16, 12, 16, 16), AdminParts::columnMaxWidth, 12);
    QWidget* column = m_column->parentWidget();

    m_column->addWidget(searchBox());
    m_progress = new QProgressBar(column);
    m_progress->setObjectName(QStringLiteral("busy"));
    // A range of 0 to 0 makes the bar show an endless busy indication instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                             "QProgressBar::chunk { background: %1; }")
                                  .arg(Kit::accent(parent).name()));
    m_progress->hide();
    m_column->addWidget(m_progress);
    m_column->addStretch(1);
    // The first draw has no account and an empty staff list, so only the staff card with its empty
    // note appears.
    redraw();
}

void AdminAccountsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The staff list is fetched only on the first showing; showStaff also sets m_started, so a tab
    // already filled that way never fetches.
    if (!m_started) {
        m_started = true;
        Guard::start(loadStaff());
    }
}

const QStringList& AdminAccountsTab::roles()
{
    static const QStringList order{
        QStringLiteral("user"), QStringLiteral("tester"), QStringLiteral("admin"), QStringLiteral("owner")};
    return order;
}

QString AdminAccountsTab::roleOf(const AppUser& account)
{
    // An absent or empty role both count as "user".
    return account.role.value_or(QString()).isEmpty() ? QStringLiteral("user") : *account.role;
}

QString AdminAccountsTab::loginOf(const AppUser& account)
{
    const QString name = account.username.value_or(QString());
    // An absent or empty user name falls back to the e-mail address.
    return name.isEmpty() ? account.email : name;
}

bool AdminAccountsTab::isOwner() const
{
    const std::optional<AppUser> me = m_accounts ? m_accounts->user() : std::nullopt;
    // False when there is no service, no signed-in account, or the account has no role.
    return me && me->role == QStringLiteral("owner");
}

bool AdminAccountsTab::canPick(const AppUser& account, const QString& role) const
{
    const std::optional<AppUser> me = m_accounts ? m_accounts->user() : std::nullopt;
    // No one may change their own role, so every chip of one's own account is disabled.
    if (me && account.id == me->id)
        return false;
    if (isOwner())
        return true;
    // A non-owner may only move accounts between "user" and "tester": both the current and the new
    // role must be one of those, so an admin account's chips all stay disabled for them.
    const auto low = [](const QString& r) { return r == QStringLiteral("user") || r == QStringLiteral("tester"); };
    return low(role) && low(roleOf(account));
}

QCoro::Task<> AdminAccountsTab::loadStaff()
{
    if (!m_accounts)
        co_return;
    const PageGuard guard(this);
    try {
        auto listing = m_accounts->adminStaff();
        QList<AppUser> staff = co_await std::move(listing);
        // The tab may be gone after the await; then no member is touched.
        if (!guard)
            co_return;
        showStaff(staff);
    } catch (...) {
        // A failed load keeps the previous list and shows no message.
        IgnoredError::note(std::current_exception(), "the list stays as it was");
    }
}

QCoro::Task<> AdminAccountsTab::search(std::optional<QString> given)
{
    // A given login wins over the field's text; after trimming, an empty login returns at once
    // without going busy.
    const QString login = given.value_or(m_login->text()).trimmed();
    if (login.isEmpty())
        co_return;
    // A login passed in (from a staff row) is written into the field so the field shows what was
    // looked up.
    if (given)
        m_login->setText(login);
    auto running = run([this, login](const PageGuard& guard) -> QCoro::Task<> {
        if (!m_accounts)
            co_return;
        auto looking = m_accounts->adminLookup(login);
        const StaffLookup found = co_await std::move(looking);
        // A lookup that finds no one stores an empty account, which removes the user card.
        if (guard)
            showLookup(found.user, found.quota);
    });
    co_await std::move(running);
}

QCoro::Task<> AdminAccountsTab::premium(qint64 days)
{
    // Without a shown account there is no login to send.
    if (!m_user)
        co_return;
    // The login is taken when the action starts, so the grant goes to the account shown at that
    // moment.
    auto running = run([this, login = loginOf(*m_user), days](const PageGuard& guard) -> QCoro::Task<> {
        if (!m_accounts)
            co_return;
        auto granting = m_accounts->adminPremium(login, days);
        const StaffLookup changed = co_await std::move(granting);
        if (!guard)
            co_return;
        showLookup(changed.user, changed.quota);
        snack(L::of(this, Texts::adm_saved));
    });
    co_await std::move(running);
}

QCoro::Task<> AdminAccountsTab::setRole(QString role)
{
    // Picking the role the account already has sends no request.
    if (!m_user || roleOf(*m_user) == role)
        co_return;
    auto running = run([this, login = loginOf(*m_user), role](const PageGuard& guard) -> QCoro::Task<> {
        if (!m_accounts)
            co_return;
        auto changing = m_accounts->adminSetRole(login, role);
        const StaffLookup changed = co_await std::move(changing);
        if (!guard)
            co_return;
        showLookup(changed.user, changed.quota);
        snack(L::of(this, Texts::adm_saved));
        // The role change can move the account into or out of the staff list, so the list is
        // fetched again; this load does not go through run and does not set busy.
        Guard::start(loadStaff());
    });
    co_await std::move(running);
}

QCoro::Task<> AdminAccountsTab::run(Action action)
{
    // A second action while one runs is dropped, and the caller's await ends at once.
    if (m_busy)
        co_return;
    // Focus inside the tab is dropped first, because the redraw below disables and deletes widgets
    // that may hold it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    const PageGuard guard(this);
    // Busy before the redraw: the search button, chips and staff rows are drawn disabled and the
    // bar shows.
    m_busy = true;
    redraw();
    try {
        auto acting = PageTask::run(guard, std::move(action));
        co_await std::move(acting);
    } catch (...) {
        // The failure message only shows while the tab still exists.
        if (guard)
            snack(L::ofFailure(this, std::current_exception()));
    }
    // When the tab is gone nothing is reset or redrawn.
    if (guard) {
        m_busy = false;
        redraw();
    }
}

void AdminAccountsTab::snack(const QString& text)
{
    MessageBar::show(this, text);
}

void AdminAccountsTab::showLookup(const std::optional<AppUser>& user, const std::optional<DownloadQuota>& quota)
{
    m_user = user;
    m_quota = quota;
    redraw();
}

void AdminAccountsTab::showStaff(const QList<AppUser>& staff)
{
    m_started = true;
    m_staff = staff;
    redraw();
}

bool AdminAccountsTab::shownPremium() const
{
    // A known quota decides; without one the account's own flag does; with neither the answer is
    // false.
    return m_quota ? m_quota->premium : (m_user && m_user->premium);
}

QString AdminAccountsTab::premiumLine() const
{
    if (!shownPremium())
        return L::of(this, Texts::adm_no_premium);
    if (m_quota && m_quota->premiumUntil) {
        // The end date is shown as a local calendar day, such as "05.03.2025".
        const QString date = m_quota->premiumUntil->toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
        return L::of(this, Texts::dl_premium_until, {{QStringLiteral("date"), date}});
    }
    return L::of(this, Texts::dl_premium_active);
}

QString AdminAccountsTab::quotaLine() const
{
    if (!m_quota)
        return QString();
    // An unlimited quota shows its count and the unlimited text, for example "12 · " followed by
    // that text.
    if (m_quota->unlimited)
        return QString::number(m_quota->used) + QStringLiteral(" · ") + L::of(this, Texts::dl_unlimited);
    // A limited quota with no limit given shows 0 as the limit.
    return L::of(this, Texts::dl_used_of,
        {{QStringLiteral("used"), QString::number(m_quota->used)},
            {QStringLiteral("limit"), QString::number(m_quota->limit.value_or(0))}});
}

void AdminAccountsTab::redraw()
{
    // Only the search button follows busy; the login field stays usable.
    m_find->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    // The panels after the search box and the bar: the found account, then the staff.
    for (QWidget* old : {m_userCard, m_staffCard}) {
        if (old) {
            // Gone from the tab at once; deleted once the event that led here has finished.
            m_column->removeWidget(old);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    // The user card exists only while an account is shown; an empty lookup leaves just the staff
    // card.
    m_userCard = m_user ? userCard() : nullptr;
    if (m_userCard)
        m_column->insertWidget(2, m_userCard);
    m_staffCard = staffCard();
    // Index 2 follows the search box and bar; with a user card the staff card goes below it at 3.
    m_column->insertWidget(m_user ? 3 : 2, m_staffCard);
}

QWidget* AdminAccountsTab::box()
{
    // Each panel is parented to the column and gets a vertical layout, which its callers cast back
    // from panel->layout().
    auto* panel = new CardPanel(m_column->parentWidget());
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    return panel;
}

QWidget* AdminAccountsTab::searchBox()
{
    QWidget* panel = box();
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_login = Kit::field(QString(), L::of(parentWidget(), Texts::adm_login_hint), panel);
    m_login->setObjectName(QStringLiteral("login"));
    m_login->addAction(
        Icons::icon(Icons::search, QColor::fromRgba(AdminParts::greyText), 20), QLineEdit::LeadingPosition);
    // Enter starts the search directly, since the field is not rebuilt by redraw.
    connect(m_login, &QLineEdit::returnPressed, this, [this] { Guard::start(search()); });
    row->addWidget(m_login, 1);
    m_find = Kit::filledButton(L::of(parentWidget(), Texts::adm_search), Kit::accent(parentWidget()), panel);
    m_find->setObjectName(QStringLiteral("find"));
    afterClick(m_find, this, [this] { Guard::start(search()); });
    row->addWidget(m_find);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
    return panel;
}

QWidget* AdminAccountsTab::userCard()
{
    // Only called by redraw while an account is shown.
    const AppUser& account = *m_user;
    QWidget* panel = box();
    panel->setObjectName(QStringLiteral("userCard"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    const QColor accent = Kit::accent(this);
    const QColor grey = QColor::fromRgba(AdminParts::greyText);

    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* name = Kit::label(account.name, 20, Qt::white, 700, panel);
    name->setObjectName(QStringLiteral("name"));
    name->setWordWrap(true);
    names->addWidget(name);
    // The "@" line appears only for a non-empty user name.
    if (!account.username.value_or(QString()).isEmpty())
        names->addWidget(Kit::label(QStringLiteral("@") + *account.username, 14, accent, 600, panel));
    names->addWidget(Kit::label(account.email, 14, grey, 400, panel));
    head->addLayout(names, 1);
    head->addWidget(new RoleBadge(roleOf(account), panel), 0, Qt::AlignTop);
    layout->addLayout(head);

    QLabel* premiumText = Kit::label(premiumLine(), 14, Qt::white, 400, panel);
    premiumText->setObjectName(QStringLiteral("premiumLine"));
    layout->addWidget(premiumText);
    // The quota line appears only with a known quota, so quotaLine's empty result is never drawn.
    if (m_quota) {
        QLabel* quotaText = Kit::label(quotaLine(), 14, grey, 400, panel);
        quotaText->setObjectName(QStringLiteral("quotaLine"));
        layout->addWidget(quotaText);
    }

    layout->addSpacing(4);
    layout->addWidget(Kit::label(L::of(this, Texts::adm_role), 13, grey, 600, panel));
    auto* chips = new ChipFlow(panel);
    chips->setObjectName(QStringLiteral("roles"));
    // One chip per role in roles() order, labelled by the runtime key "role_" plus the role, such
    // as "role_admin".
    for (const QString& role : roles()) {
        QPushButton* chip = AdminParts::choiceChip(
            L::ofRuntimeKey(this, QStringLiteral("role_") + role), role == roleOf(account), accent, chips);
        chip->setObjectName(QStringLiteral("role:") + role);
        // Disabled while busy or when canPick refuses the role for this account.
        chip->setEnabled(!m_busy && canPick(account, role));
        // The chip shows the account's role; a choice only asks for the change.
        connect(chip, &QPushButton::clicked, chip,
            [chip, selected = role == roleOf(account)] { chip->setChecked(selected); });
        // Queued, because the action's redraw deletes this card and the chip with it.
        afterClick(chip, this, [this, role] { Guard::start(setRole(role)); });
        chips->add(chip);
    }
    layout->addWidget(chips);

    layout->addSpacing(4);
    // A fixed title, the same in every language.
    layout->addWidget(Kit::label(QStringLiteral("Premium"), 13, grey, 600, panel));
    auto* buttons = new ChipFlow(panel);
    // Plain, non-checkable chips; a value of 0 days removes premium.
    const auto addButton = [&](const QString& text, const QString& objectName, qint64 days) {
        QPushButton* button = AdminParts::choiceChip(text, false, accent, buttons);
        button->setCheckable(false);
        button->setObjectName(objectName);
        button->setEnabled(!m_busy);
        afterClick(button, this, [this, days] { Guard::start(premium(days)); });
        buttons->add(button);
    };
    // Two grants, 30 and 365 days, named "add30" and "add365".
    for (const qint64 days : {30, 365})
        addButton(L::of(this, Texts::adm_add_days, {{QStringLiteral("n"), QString::number(days)}}),
            QStringLiteral("add%1").arg(days), days);
    // Removal is offered only while the account is shown as premium.
    if (shownPremium())
        addButton(L::of(this, Texts::adm_remove_premium), QStringLiteral("removePremium"), 0);
    layout->addWidget(buttons);
    return panel;
}

QWidget* AdminAccountsTab::staffCard()
{
    QWidget* panel = box();
    panel->setObjectName(QStringLiteral("staffCard"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    const QColor grey = QColor::fromRgba(AdminParts::greyText);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(iconLabel(Icons::group, Qt::white, panel));
    head->addWidget(Kit::label(L::of(this, Texts::adm_staff), 16, Qt::white, 700, panel), 1);
    layout->addLayout(head);
    // An empty list shows a note instead of rows.
    if (m_staff.isEmpty()) {
        QLabel* empty = Kit::label(L::of(this, Texts::adm_staff_empty), 14, grey, 400, panel);
        empty->setObjectName(QStringLiteral("staffEmpty"));
        layout->addWidget(empty);
    }
    for (const AppUser& member : m_staff) {
        auto* row = new ClickableRow(panel);
        row->setObjectName(QStringLiteral("staffRow"));
        row->setEnabled(!m_busy);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(member.name, 15, Qt::white, 600, row));
        // The second line is "@" plus the user name, or the e-mail address when the name is absent
        // or empty.
        const QString below =
            member.username.value_or(QString()).isEmpty() ? member.email : QStringLiteral("@") + *member.username;
        texts->addWidget(Kit::label(below, 13, grey, 400, row));
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(new RoleBadge(roleOf(member), row), 0, Qt::AlignVCenter);
        const QString login = loginOf(member);
        // A row click looks the member up by login; the row is also disabled while busy, and the
        // check here covers a click arriving meanwhile.
        row->onClick = [this, login] {
            if (!m_busy)
                Guard::start(search(login));
        };
        layout->addWidget(row);
    }
    return panel;
}
