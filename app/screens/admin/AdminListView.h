#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AccountService;
class PullRefreshArea;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// What the admin console's lists share: a spinner until the first answer, the reason of a failed
// load, else a centred column under pull-to-refresh: a header, one row per shown entry, or a note
// when none is shown. The first showing loads the list.
class AdminListView : public QWidget {
    Q_OBJECT
public:
    // The entries as last listed; none until the first answer.
    const std::optional<QList<QJsonObject>>& entries() const { return m_entries; }
    // The error key of the last failed load; none after a success.
    const std::optional<QString>& error() const { return m_error; }

    // Asks the service for the list again.
    QCoro::Task<> load();
    // Shows a list as a load would (also the screen catalog's preview).
    void showEntries(const QList<QJsonObject>& entries);

protected:
    // `emptyKey`: the note shown when no entry is.
    AdminListView(AccountService* accounts, QString emptyKey, QWidget* parent);

    AccountService* accounts() const;
    // The parent of the column's header and rows.
    QWidget* column() const;
    // Builds the column again from the entries.
    void render();

    virtual QCoro::Task<QList<QJsonObject>> fetch(AccountService& accounts) = 0;
    virtual QWidget* header() = 0;
    // The entries that get a row, in order; all of them unless a subclass filters.
    virtual QList<QJsonObject> shownEntries() const { return *m_entries; }
    virtual QWidget* row(const QJsonObject& entry) = 0;

    void showEvent(QShowEvent* event) override;

private:
    QPointer<AccountService> m_accounts;
    QString m_emptyKey;
    std::optional<QList<QJsonObject>> m_entries;
    std::optional<QString> m_error;
    bool m_started = false;
    QStackedLayout* m_pages;
    QLabel* m_errorText;
    PullRefreshArea* m_area;
    QVBoxLayout* m_column;
};
