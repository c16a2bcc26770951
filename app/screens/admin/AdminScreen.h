#pragma once

#include <QPointer>
#include <QWidget>

class AccountService;
class AdminAccountsTab;
class CrashReportsView;
class FeedbackListView;
class QStackedWidget;
class QTabBar;

// The management page of staff accounts: accounts, crash reports and feedback, each a tab
// over the same AccountService. Pushed from the account details page.
class AdminScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminScreen(AccountService* accounts, QWidget* parent = nullptr);

    QTabBar* tabs() const { return m_tabs; }
    AdminAccountsTab* accountsTab() const { return m_accountsTab; }
    CrashReportsView* crashesTab() const { return m_crashes; }
    FeedbackListView* feedbackTab() const { return m_feedback; }

    // The forum glyph of the feedback tab (the kit has no constant for it).
    static inline const QString forumIcon = QStringLiteral("forum");

private:
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    AdminAccountsTab* m_accountsTab;
    CrashReportsView* m_crashes;
    FeedbackListView* m_feedback;
};
