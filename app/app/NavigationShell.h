#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "widgets/shell/TavixNavItem.h"

class GlassPanel;
class SideNav;
class TavixMusicApp;
class TavixNavBar;

// The first page of the root page stack: keeps the five tab pages alive and shows the current
// one, with the side navigation and the player bar in wide windows, or the now-playing bar and
// the bottom bar in narrow ones.
class NavigationShell : public QWidget {
    Q_OBJECT
public:
    explicit NavigationShell(TavixMusicApp* root);

    // Makes the tab pages and the bars once the root's player exists.
    void attachPlayer();
    void applyTheme();
    void applyLanguage();

    bool wide() const { return m_wide; }
    QWidget* page(int tab) const { return m_pages.value(tab); }
    SideNav* sideNav() const { return m_side; }
    TavixNavBar* bottomBar() const { return m_bottom; }
    QWidget* playerBar() const { return m_playerBar; }
    QWidget* nowPlayingBar() const { return m_nowPlaying; }
    // The five items in tab order, labels in the current language.
    QList<TavixNavItem> navItems() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutShell();
    void showTab(bool animate);
    void followNavOrder();

    TavixMusicApp* m_root;
    QList<QPointer<QWidget>> m_pages;
    GlassPanel* m_contentPanel;
    QWidget* m_tabs;
    GlassPanel* m_sidePanel;
    SideNav* m_side;
    GlassPanel* m_bottomPanel;
    TavixNavBar* m_bottom;
    QPointer<QWidget> m_playerBar;
    QPointer<QWidget> m_nowPlaying;
    bool m_wide = true;
    int m_shownTab = -1;
};
