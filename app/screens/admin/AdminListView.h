#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "widgets/kit/pages/PageGuard.h"

class AccountService;
class PullRefreshArea;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// What the admin console's lists share: a spinner until the first answer, the reason of a failed
// load, else a centred column under pull-to-refresh: a header, one row per shown entry, or a note
// when none is shown. The first showing loads the list. AdminList below holds the entries' type.
class AdminListView : public QWidget {
    Q_OBJECT
public:
    // The error key of the last failed load; none after a success.
    const std::optional<QString>& error() const { return m_error; }

    // Asks the service for the list again.
    QCoro::Task<> load();

protected:
    // `emptyKey`: the note shown when no entry is.
    AdminListView(AccountService* accounts, QString emptyKey, QWidget* parent);

    AccountService* accounts() const;
    // The parent of the column's header and rows.
    QWidget* column() const;
    // Builds the column again from the entries.
    void render();
    // After new entries: forgets a failure and builds the column.
    void showListed();

    // Asks the service for the list and shows it while `guard` holds; throws AccountException.
    virtual QCoro::Task<> fetchAndShow(AccountService& accounts, const PageGuard& guard) = 0;
    // Whether a list has been shown.
    virtual bool listed() const = 0;
    virtual QWidget* header() = 0;
    // One row for each shown entry, in order.
    virtual QList<QWidget*> rows() = 0;

    void showEvent(QShowEvent* event) override;

private:
    QPointer<AccountService> m_accounts;
    QString m_emptyKey;
    std::optional<QString> m_error;
    bool m_started = false;
    QStackedLayout* m_pages;
    QLabel* m_errorText;
    PullRefreshArea* m_area;
    QVBoxLayout* m_column;
};

// An admin list of one kind of entry.
template <typename Entry>
class AdminList : public AdminListView {
public:
    // The entries as last listed; none until the first answer.
    const std::optional<QList<Entry>>& entries() const { return m_entries; }
    // Shows a list as a load would (also the screen catalog's preview).
    void showEntries(const QList<Entry>& entries)
    {
        m_entries = entries;
        showListed();
    }

protected:
    using AdminListView::AdminListView;

    virtual QCoro::Task<QList<Entry>> fetch(AccountService& accounts) = 0;
    // The entries that get a row, in order; all of them unless a subclass filters.
    virtual QList<Entry> shownEntries() const { return *m_entries; }
    virtual QWidget* row(const Entry& entry) = 0;

    QCoro::Task<> fetchAndShow(AccountService& accounts, const PageGuard& guard) override
    {
        auto listing = fetch(accounts);
        const QList<Entry> entries = co_await std::move(listing);
        if (guard)
            showEntries(entries);
    }
    bool listed() const override { return m_entries.has_value(); }
    QList<QWidget*> rows() override
    {
        QList<QWidget*> made;
        for (const Entry& entry : shownEntries())
            made.append(row(entry));
        return made;
    }

private:
    std::optional<QList<Entry>> m_entries;
};
