#pragma once

#include <QList>
#include <QCoroTask>
#include <optional>

#include "models/account/CrashReport.h"
#include "screens/admin/AdminListView.h"

// The admin console's crash reports from every installation: read, copy and delete them.
class CrashReportsView : public AdminList<CrashReport> {
    Q_OBJECT
public:
    explicit CrashReportsView(AccountService* accounts, QWidget* parent = nullptr);

    // The reports as last listed; none until the first answer.
    const std::optional<QList<CrashReport>>& reports() const { return entries(); }
    // Shows a list as a load would (also the screen catalog's preview).
    void showReports(const QList<CrashReport>& reports) { showEntries(reports); }
    // Deletes one report, or after a confirmation all of them (no id), then reloads.
    QCoro::Task<> remove(std::optional<QString> id = std::nullopt);
    // The text Copy puts on the clipboard for a report.
    static QString copyText(const CrashReport& report);
    // The message, an empty line and the trimmed stack ("-" when empty).
    static QString detailText(const CrashReport& report);

protected:
    QCoro::Task<QList<CrashReport>> fetch(AccountService& accounts) override;
    QWidget* header() override;
    QWidget* row(const CrashReport& report) override;
};
