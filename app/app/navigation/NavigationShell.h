#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "widgets/shell/TavixNavItem.h"

class AppParts;
class GlassPanel;
class NowPlayingBar;
class PlayerBar;
class ShellHost;
class SideNav;
class TavixNavBar;

// The first page of the root page stack: keeps the tab pages alive and shows the current
// one, with the side navigation and the player bar in wide windows, or the now-playing bar and
// the bottom bar in narrow ones. Only the current tab's page is built before the first frame;
// the others follow right after it, one per turn of the event loop.
class NavigationShell : public QWidget {
    Q_OBJECT
public:
    NavigationShell(ShellHost* root, AppParts& parts);

    // Makes the current tab's page and the bars once the root's player exists; the other pages
    // come after the first frame.
    void attachPlayer();
    void applyTheme();
    void applyLanguage();

    bool wide() const { return m_wide; }
    // The page of a tab, built now if it was still to come.
    QWidget* page(int tab);
    // Whether every tab page is built.
    bool pagesBuilt() const;
    SideNav* sideNav() const { return m_side; }
    TavixNavBar* bottomBar() const { return m_bottom; }
    QWidget* playerBar() const { return m_playerBar; }
    QWidget* nowPlayingBar() const { return m_nowPlaying; }
    // The player bars, made here for the shell and for the pages pushed over it: the full bar of
    // a wide window and the now-playing bar of a narrow one.
    PlayerBar* makePlayerBar(QWidget* parent = nullptr) const;
    NowPlayingBar* makeNowPlayingBar(QWidget* parent = nullptr) const;
    // The items in tab order, labels in the current language.
    QList<TavixNavItem> navItems() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makePage(int tab);
    QWidget* buildPage(int tab);
    void buildNextPage();
    bool stackedInTabOrder() const;
    void buildAllPages();
    void setPageShown(QWidget* page, bool shown);
    void layoutShell();
    void showTab(bool animate);
    void focusInto(QWidget* page);
    void followNavOrder();

    ShellHost* m_root;
    AppParts& m_parts;
    QList<QPointer<QWidget>> m_pages;
    GlassPanel* m_contentPanel;
    QWidget* m_tabs;
    GlassPanel* m_sidePanel;
    SideNav* m_side;
    GlassPanel* m_bottomPanel;
    TavixNavBar* m_bottom;
    QPointer<QWidget> m_playerBar;
    QPointer<QWidget> m_nowPlaying;
    // Starts the pages to come when no frame is painted (a window that opens hidden).
    QTimer m_pagesFallback;
    bool m_pagesQueued = false;
    bool m_wide = true;
    int m_shownTab = -1;
    // The focus of a page that hid waits on the tab stack for the next page to show.
    bool m_focusWaits = false;
    // A tab whose page names an entry (its focus proxy: the Search field) opened: the entry takes
    // the focus once the page shows, so typing goes there and not to the shortcuts.
    bool m_entryWaits = false;
};
