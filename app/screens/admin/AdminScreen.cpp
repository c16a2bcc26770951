/*
 * Builds the admin console: a title bar, a row of three icon tabs and a stack of three pages, all
 * wrapped in an app background. The tab bar's currentChanged signal sets the stack's current
 * index, so tab i shows page i, and tabs and pages must be added in the same order. The accounts
 * page sits inside its own scroll area, while the crash and feedback views go into the stack
 * directly. All three pages are given the same AccountService.
 */
#include "screens/admin/AdminScreen.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "screens/admin/AdminAccountsTab.h"
#include "screens/admin/AdminParts.h"
#include "screens/admin/CrashReportsView.h"
#include "screens/admin/FeedbackListView.h"
#include "services/locale/L.h"
#include "widgets/backdrop/AppBackground.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/LibraryTopBar.h"

AdminScreen::AdminScreen(AccountService* accounts, QWidget* parent) : QWidget(parent)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LibraryTopBar::addTitled(layout, L::of(parent, Texts::adm_title));

    const QColor accent = Kit::accent(parent);
    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(QStringLiteral("adminTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    m_tabs->setFont(Fonts::text(14, 600));
    m_tabs->setIconSize(QSize(20, 20));
    // The %1 placeholder takes the accent colour's name, which gives the selected tab a 2 px
    // underline in that colour. The other tabs keep a transparent 2 px border, so a tab's height
    // does not change when it is selected.
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar { background: transparent; }"
        "QTabBar::tab { color: rgba(255,255,255,170); background: transparent; padding: 10px 18px; border: none;"
        " border-bottom: 2px solid transparent; }"
        "QTabBar::tab:selected { color: white; border-bottom: 2px solid %1; }"
        "QTabBar::tab:hover { color: white; }")
                              .arg(accent.name()));
    const QColor iconColor(Qt::white);
    // The order of these tabs must match the addWidget calls below: accounts 0, crashes 1,
    // feedback 2.
    m_tabs->addTab(Icons::icon(Icons::manageAccounts, iconColor, 20), L::of(parent, Texts::adm_tab_accounts));
    m_tabs->addTab(Icons::icon(Icons::bugReport, iconColor, 20), L::of(parent, Texts::adm_tab_crashes));
    m_tabs->addTab(Icons::icon(forumIcon, iconColor, 20), L::of(parent, Texts::adm_tab_feedback));
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(12, 0, 12, 0);
    tabRow->addWidget(m_tabs, 0, Qt::AlignLeading);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);

    m_pages = new QStackedWidget(body);
    // The accounts tab scrolls as a whole; the other two scroll their own lists.
    auto* accountsScroll = new QScrollArea(m_pages);
    accountsScroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the accounts tab takes the viewport's width; with the horizontal bar off, only
    // vertical overflow scrolls.
    accountsScroll->setWidgetResizable(true);
    accountsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the inner widget are made transparent so the app
    // background shows through.
    accountsScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_accountsTab = new AdminAccountsTab(accounts, parent);
    accountsScroll->setWidget(m_accountsTab);
    m_pages->addWidget(accountsScroll);
    m_crashes = new CrashReportsView(accounts, m_pages);
    m_pages->addWidget(m_crashes);
    m_feedback = new FeedbackListView(accounts, m_pages);
    m_pages->addWidget(m_feedback);
    // Stretch 1 gives the pages all the height left under the title and the tabs.
    layout->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // The body widget goes inside the AppBackground, which is the only widget in this screen's own
    // layout.
    page->addWidget(new AppBackground(body, this));
}
