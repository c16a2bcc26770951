#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QCoroTask>
#include <QWidget>
#include <optional>

class AccountService;
class PullRefreshArea;
class QStackedLayout;
class QVBoxLayout;

// The admin console's crash reports from every installation: read, copy and delete them.
class CrashReportsView : public QWidget {
    Q_OBJECT
public:
    explicit CrashReportsView(AccountService* accounts, QWidget* parent = nullptr);

    // The reports as last listed; none until the first answer.
    const std::optional<QList<QJsonObject>>& reports() const { return m_reports; }
    // The error key of the last failed load; none after a success.
    const std::optional<QString>& error() const { return m_error; }

    // Asks the service for the list again.
    QCoro::Task<> load();
    // Shows a list as a load would (also the screen catalog's preview).
    void showReports(const QList<QJsonObject>& reports);
    // Deletes one report, or after a confirmation all of them (no id), then reloads.
    QCoro::Task<> remove(std::optional<QString> id = std::nullopt);
    // The text Copy puts on the clipboard for a report.
    static QString copyText(const QJsonObject& report);
    // "message", an empty line and the trimmed "stack" ("-" when empty).
    static QString detailText(const QJsonObject& report);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* header();
    QWidget* crashTile(const QJsonObject& report);

    QPointer<AccountService> m_accounts;
    std::optional<QList<QJsonObject>> m_reports;
    std::optional<QString> m_error;
    bool m_started = false;
    QStackedLayout* m_pages;
    class QLabel* m_errorText;
    PullRefreshArea* m_area;
    QVBoxLayout* m_column;
};
