/*
 * Shows an admin list on a stacked layout of three pages: index 0 a spinner, 1 the error text, 2 a
 * pull-to-refresh area with the centred column. load awaits the subclass's fetchAndShow; success
 * goes through showListed, which renders, while an AccountException stores its key and renders the
 * error page. render chooses the page from that state and rebuilds the column each time the list
 * is shown.
 */
#include "screens/admin/AdminListView.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "screens/admin/AdminParts.h"
#include "screens/admin/PullRefreshArea.h"
#include "services/accounts/AccountException.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"

AdminListView::AdminListView(AccountService* accounts, QString emptyKey, QWidget* parent)
    : QWidget(parent), m_accounts(accounts), m_emptyKey(std::move(emptyKey))
{
    // Page order matters: render picks the spinner by index 0.
    m_pages = new QStackedLayout(this);
    auto* spinnerPage = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new BusySpinner(32, spinnerPage), 0, Qt::AlignCenter);
    m_pages->addWidget(spinnerPage);

    m_errorText = AdminParts::message(QString(), this);
    m_errorText->setObjectName(QStringLiteral("error"));
    m_pages->addWidget(m_errorText);

    m_area = new PullRefreshArea(this);
    auto* outer = new QWidget;
    m_column = AdminParts::centredColumn(outer, QMargins(16, 12, 16, 24), AdminParts::listMaxWidth, 10);
    m_area->setWidget(outer);
    m_pages->addWidget(m_area);
    // Pulling reloads; render turns pulling off while the error page shows.
    connect(m_area, &PullRefreshArea::pulled, this, [this] { Guard::start(load()); });
}

AccountService* AdminListView::accounts() const
{
    return m_accounts;
}

QWidget* AdminListView::column() const
{
    return m_column->parentWidget();
}

void AdminListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing loads; showListed also sets m_started, so a list shown directly is
    // not replaced by a fetch.
    if (!m_started) {
        m_started = true;
        Guard::start(load());
    }
}

QCoro::Task<> AdminListView::load()
{
    if (!m_accounts)
        co_return;
    const PageGuard guard(this);
    try {
        auto listing = fetchAndShow(*m_accounts, guard);
        co_await std::move(listing);
        // Success has already rendered through showListed, so the render below is skipped.
        co_return;
    } catch (const AccountException& failure) {
        // A list no longer shown still keeps why it failed.
        if (!guard.page())
            co_return;
        m_error = failure.key();
        // The error is kept but drawn only while the guard holds; exceptions other than
        // AccountException leave load.
        if (!guard)
            co_return;
    }
    render();
}

void AdminListView::showListed()
{
    m_started = true;
    m_error.reset();
    render();
}

void AdminListView::render()
{
    // An error wins over shown entries until showListed clears it.
    if (m_error) {
        PlainText::set(m_errorText, L::ofRuntimeKey(this, *m_error));
        m_area->setPullEnabled(false);
        m_pages->setCurrentWidget(m_errorText);
        return;
    }
    if (!listed()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    // Every item goes, header, rows, spacing and stretch; spacing items have no widget, and
    // deleting that null is harmless.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_column->addWidget(header());
    const QList<QWidget*> made = rows();
    // No rows: a gap of 48 then the note named by the empty key.
    if (made.isEmpty()) {
        m_column->addSpacing(48);
        m_column->addWidget(AdminParts::message(L::ofRuntimeKey(this, m_emptyKey), column()));
    }
    for (QWidget* row : made)
        m_column->addWidget(row);
    m_column->addStretch(1);
    m_area->setPullEnabled(true);
    m_pages->setCurrentWidget(m_area);
}
