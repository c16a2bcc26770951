/*
 * Fills the security card from the AccountDetailsScreen's security data: e-mail and password
 * state, one row per session, the trusted-device count, and action rows. render() discards the
 * previous content widget and rebuilds everything from the page, so each change to the data or its
 * loading state needs a full render. Clicks start the page's coroutines through Guard::start, but
 * only after checking that the page still exists. setBusy enables or disables the action rows, and
 * rows added later take the same state. clear() resets the tracked rows, buttons and texts
 * together with the content.
 */
#include "screens/accounts/SecurityCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/accounts/AccountDetailsScreen.h"
#include "screens/accounts/AccountStyle.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"

namespace {

// A one-pixel line in dividerColor, styled through a stylesheet.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }")
                            .arg(QColor::fromRgba(AccountStyle::dividerColor).name(QColor::HexArgb)));
    return line;
}

QLabel* iconLabel(const QString& icon, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, AccountStyle::actionIcon, color));
    label->setFixedSize(AccountStyle::actionIcon, AccountStyle::actionIcon);
    return label;
}

} // namespace

SecurityCard::SecurityCard(AccountDetailsScreen* page, QWidget* parent)
    : AccountCard(AccountStyle::iconSecurity, Texts::sec_security, parent), m_page(page)
{
    setObjectName(QStringLiteral("securityCard"));
}

ActionRow* SecurityCard::action(TextKey key) const
{
    // A linear search that returns the first row with that text key, or nullptr.
    for (ActionRow* row : m_actions) {
        if (row->labelKey() == key)
            return row;
    }
    return nullptr;
}

void SecurityCard::clear()
{
    if (m_content) {
        // deleteLater defers the deletion, so the old content is hidden at once to keep it from
        // showing beside the new one.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    // These lists point into the content being deleted, so they are emptied along with it.
    m_rows.clear();
    m_closeButtons.clear();
    m_actions.clear();
    m_revokeOthers = nullptr;
    m_spinnerShown = false;
    m_dataShown = false;
    m_emailText.clear();
    m_passwordText.clear();
    m_trustedText.clear();
}

void SecurityCard::setBusy(bool busy)
{
    m_busy = busy;
    // Reaches only the rows built so far; addAction applies m_busy itself to rows made later.
    for (ActionRow* row : m_actions)
        row->setEnabled(!busy);
}

void SecurityCard::render()
{
    clear();
    // Without a page the card stays empty.
    if (!m_page)
        return;
    m_content = new QWidget(this);
    body()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const std::optional<AccountSecurity>& security = m_page->securityData();
    // With no data yet, the card shows a spinner while the page is loading and stays empty
    // otherwise.
    if (!security) {
        if (m_page->securityLoading()) {
            auto* spinner = new BusySpinner(AccountStyle::spinnerSide + 8, m_content);
            spinner->setColor(Kit::accent(this));
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            m_spinnerShown = true;
        }
        return;
    }
    m_dataShown = true;
    addAccountState(column, *security);
    addSessions(column, security->sessions);
    addTrustedDevices(column, security->trustedDevices);
}

void SecurityCard::addAccountState(QVBoxLayout* column, const AccountSecurity& security)
{
    const bool verified = security.emailVerified;
    auto* emailRow = new QHBoxLayout;
    emailRow->setSpacing(10);
    emailRow->addWidget(iconLabel(verified ? Icons::checkCircle : Icons::warning,
        verified ? Kit::accent(this) : QColor::fromRgba(AccountStyle::warningColor), m_content));
    m_emailText = L::of(this, verified ? Texts::email_verified : Texts::email_not_verified);
    emailRow->addWidget(Kit::paragraph(m_emailText, AccountStyle::bodyPx, Qt::white, 500, m_content), 1);
    column->addLayout(emailRow);

    const std::optional<qint64> changed = security.passwordChangedMs;
    // With a change time, the date is inserted wrapped by AccountParts::isolated; without one, a
    // fixed never-changed text is used.
    m_passwordText = changed ? L::of(this, Texts::password_changed,
                         {{QStringLiteral("date"), AccountParts::isolated(AccountDetailsScreen::date(changed))}})
                             : L::of(this, Texts::password_never_changed);
    column->addWidget(Kit::paragraph(
        m_passwordText, AccountStyle::smallPx + 1, QColor::fromRgba(AccountStyle::greyText), 400, m_content));

    addAction(
        column, Icons::vpnKey, Texts::change_password, [](AccountDetailsScreen* p) { return p->changePassword(); });
    addAction(column, Icons::email, Texts::change_email, [](AccountDetailsScreen* p) { return p->changeEmail(); });
}

ActionRow* SecurityCard::addAction(
    QVBoxLayout* column, const QString& icon, TextKey key, std::function<QCoro::Task<>(AccountDetailsScreen*)> run)
{
    auto* row = new ActionRow(icon, key, m_content);
    row->setObjectName(key.toString());
    // Rows built while the card is busy start disabled, matching what setBusy did to the earlier
    // ones.
    row->setEnabled(!m_busy);
    // A guarded copy: if the page is deleted before the click, the handler does nothing instead of
    // calling into it.
    QPointer<AccountDetailsScreen> page = m_page;
    connect(row, &QAbstractButton::clicked, this, [page, run = std::move(run)] {
        if (!page)
            return;
        auto task = run(page);
        Guard::start(std::move(task));
    });
    column->addWidget(row);
    m_actions.append(row);
    return row;
}

void SecurityCard::addSessions(QVBoxLayout* column, const QList<AccountSession>& sessions)
{
    column->addWidget(divider(m_content));
    column->addWidget(Kit::paragraph(L::of(this, Texts::sessions), AccountStyle::bodyPx, Qt::white, 700, m_content));
    for (const AccountSession& session : sessions)
        addSession(column, session);
    // m_rows counts every session, including the current one, so this action appears only when at
    // least one other session exists.
    if (m_rows.size() > 1)
        m_revokeOthers = addAction(
            column, Icons::devices, Texts::revoke_others, [](AccountDetailsScreen* p) { return p->revokeOthers(); });
}

void SecurityCard::addSession(QVBoxLayout* column, const AccountSession& session)
{
    const QColor grey = QColor::fromRgba(AccountStyle::greyText);
    SessionRow row;
    row.current = session.current;
    // The current session gets a fixed title. Other sessions show their user agent, else their IP,
    // else "-".
    if (row.current)
        row.title = L::of(this, Texts::this_device);
    else
        row.title = session.userAgent.value_or(session.ip.isEmpty() ? QStringLiteral("-") : session.ip);
    row.subtitle = session.ip + QStringLiteral("  \u00B7  ")
        + L::of(this, Texts::last_seen,
            {{QStringLiteral("date"), AccountParts::isolated(AccountDetailsScreen::date(session.lastSeenMs))}});
    // The current session gets no close button.
    row.closable = !row.current;

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(iconLabel(row.current ? AccountStyle::iconPhone : AccountStyle::iconDevice,
        row.current ? Kit::accent(this) : grey, m_content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedText(AccountStyle::bodyPx, 600, Qt::white, m_content);
    title->setFontHeight(true);
    title->setText(row.title);
    auto* subtitle = new ElidedText(AccountStyle::smallPx, 400, grey, m_content);
    subtitle->setFontHeight(true);
    subtitle->setText(row.subtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    IconButton* close = row.closable ? closeButtonFor(session.id) : nullptr;
    if (close)
        line->addWidget(close);
    column->addLayout(line);
    m_rows.append(row);
    // Appended even when null, so m_closeButtons stays index-aligned with m_rows.
    m_closeButtons.append(close);
}

IconButton* SecurityCard::closeButtonFor(const QString& sessionId)
{
    auto* close = new IconButton(Icons::close, m_content);
    close->setObjectName(QStringLiteral("revokeSession"));
    close->setFixedSize(36, 36);
    close->setGlyphSize(20);
    PlainText::setToolTip(close, L::of(this, Texts::revoke));
    QPointer<AccountDetailsScreen> page = m_page;
    // Captures the session id by value, so each button revokes its own session.
    connect(close, &QAbstractButton::clicked, this, [page, sessionId] {
        if (!page)
            return;
        auto task = page->revoke(sessionId);
        Guard::start(std::move(task));
    });
    return close;
}

void SecurityCard::addTrustedDevices(QVBoxLayout* column, qint64 trustedDevices)
{
    column->addWidget(divider(m_content));
    // The count is inserted into the text as a plain decimal number.
    m_trustedText = L::of(this, Texts::trusted_devices, {{QStringLiteral("count"), QString::number(trustedDevices)}});
    column->addWidget(Kit::paragraph(
        m_trustedText, AccountStyle::smallPx + 1, QColor::fromRgba(AccountStyle::greyText), 400, m_content));
    addAction(
        column, Icons::deleteIcon, Texts::clear_trusted, [](AccountDetailsScreen* p) { return p->clearTrusted(); });
}
