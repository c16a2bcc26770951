/*
 * Lays out the tab area with the side navigation and player bar in wide windows, or the bottom bar
 * and now-playing bar in narrow ones. attachPlayer builds only the current tab's page. The other
 * pages follow one per event-loop turn, starting after the first paint or after a one-second
 * fallback timer. Asking for a missing page, or showing its tab, builds all the remaining pages at
 * once. showTab hides the other pages, plays the entrance animation and hands focus on, either
 * directly or from the event filter once the page's Show event arrives. Side-navigation positions
 * go through the root's navOrder to tab indices, while the bottom bar uses tab indices directly.
 */
#include "app/navigation/NavigationShell.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/start/AppParts.h"
#include "app/navigation/ShellHost.h"
#include "app/navigation/TabRegistry.h"
#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/locale/L.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/GlassPanel.h"
#include "widgets/kit/pages/FocusHandover.h"
#include "widgets/library/LibraryRefreshState.h"
#include "widgets/player/bar/NowPlayingBar.h"
#include "widgets/player/bar/PlayerBar.h"
#include "widgets/shell/NavStyle.h"
#include "widgets/shell/SideNav.h"
#include "widgets/shell/TabEntrance.h"
#include "widgets/shell/TavixNavBar.h"

namespace {

// The pages still to come start this long after the current one when no frame comes first.
constexpr int pagesFallbackMs = 1000;

} // namespace

NavigationShell::NavigationShell(ShellHost* root, AppParts& parts)
    : QWidget(nullptr), m_root(root), m_parts(parts), m_contentPanel(new GlassPanel(parts.performance(), this)),
      m_tabs(new QWidget(this)), m_sidePanel(new GlassPanel(parts.performance(), this)),
      m_side(new SideNav(&parts.downloaderProgress(), m_sidePanel)),
      m_bottomPanel(new GlassPanel(parts.performance(), this)),
      m_bottom(new TavixNavBar(root->searchController(), m_bottomPanel))
{
    m_contentPanel->setRadius(NavStyle::contentRadius);
    m_contentPanel->setColor(QColor::fromRgba(NavStyle::contentFill));
    m_sidePanel->setRadius(NavStyle::contentRadius);
    m_bottomPanel->setRadius(NavStyle::barRadius);
    m_bottomPanel->setBlur(NavStyle::barBlur);
    // Only the two navigation panels get zero-margin layouts so their bars fill them; the tab area
    // is positioned by hand in layoutShell.
    for (GlassPanel* panel : {m_sidePanel, m_bottomPanel}) {
        auto* fill = new QVBoxLayout(panel);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    m_sidePanel->layout()->addWidget(m_side);
    m_bottomPanel->layout()->addWidget(m_bottom);
    m_bottom->setSearchIndex(TabRegistry::indexOf(TabId::search));
    setObjectName(QStringLiteral("navigationShell"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_tabs->setObjectName(QStringLiteral("tabStack"));
    // The side navigation reports a position in its displayed order. With order {2,0,1,3,4},
    // position 0 selects tab 2, and positions outside the order are ignored.
    m_side->onSelect = [this](int position) {
        const QList<int> order = m_root->navOrder();
        if (position >= 0 && position < order.size())
            m_root->setCurrentTab(order[position]);
    };
    m_side->onReorder = [this](int from, int to) { m_root->reorderNav(from, to); };
    // The bottom bar already lists tabs in registry order, so its index is the tab index.
    m_bottom->onTap = [this](int index) { m_root->setCurrentTab(index); };
    connect(m_root, &ShellHost::currentTabChanged, this, [this] { showTab(true); });
    connect(m_root, &ShellHost::navOrderChanged, this, &NavigationShell::followNavOrder);
    applyLanguage();
    applyTheme();
}

QList<TavixNavItem> NavigationShell::navItems() const
{
    auto text = [this](TextKey key) { return L::of(this, key); };
    QList<TavixNavItem> items;
    // The same icon fills both icon fields of the item, and items follow TabRegistry order.
    for (const TabEntry& tab : TabRegistry::all())
        items.append({tab.icon, tab.icon, tab.label(text)});
    return items;
}

void NavigationShell::attachPlayer()
{
    // The pages list is filled below, so this runs only once.
    if (!m_pages.isEmpty())
        return;
    ShellHost* r = m_root;
    // Every slot starts null and only the current tab's page is built now; null slots mark the
    // pages still to come.
    m_pages.resize(TabRegistry::count());
    m_pages[r->currentTab()] = makePage(r->currentTab());
    m_playerBar = makePlayerBar(this);
    NowPlayingBar* nowPlaying = makeNowPlayingBar(this);
    connect(nowPlaying, &NowPlayingBar::heightChanged, this, [this] { layoutShell(); });
    m_nowPlaying = nowPlaying;
    followNavOrder();
    layoutShell();
    showTab(false);

    // If no paint event starts the build chain within pagesFallbackMs, this timer starts it
    // instead.
    m_pagesFallback.setSingleShot(true);
    m_pagesFallback.setInterval(pagesFallbackMs);
    connect(&m_pagesFallback, &QTimer::timeout, this, &NavigationShell::buildNextPage);
    m_pagesFallback.start();
}

PlayerBar* NavigationShell::makePlayerBar(QWidget* parent) const
{
    ShellHost* r = m_root;
    AppParts& s = m_parts;
    return new PlayerBar(
        s.player(), &s.equalizer(), &s.settings(), s.performance(), [r](bool lyrics) { r->openPlayer(lyrics); },
        [&s] {
            if (s.desktop()) {
                Guard::start(s.desktop()->setMiniMode(true));
            }
        },
        parent);
}

NowPlayingBar* NavigationShell::makeNowPlayingBar(QWidget* parent) const
{
    ShellHost* r = m_root;
    return new NowPlayingBar(
        m_parts.player(), m_parts.performance(), [r] { r->openPlayer(false); }, parent);
}

QWidget* NavigationShell::makePage(int tab)
{
    QWidget* page = buildPage(tab);
    // The filter lets eventFilter see the page's Show event so focus can be handed in late.
    page->installEventFilter(this);
    // The pages kept alive behind other tabs refresh when the application comes back.
    if (auto* refresh = dynamic_cast<LibraryRefreshState*>(page))
        refresh->followLifecycle(m_root->lifecycle());
    return page;
}

QWidget* NavigationShell::buildPage(int tab)
{
    // Tab indices outside the registry give no page.
    if (tab < 0 || tab >= TabRegistry::count())
        return nullptr;
    return TabRegistry::all()[tab].makePage({*m_root, m_parts, tab == m_root->currentTab(), m_tabs});
}

bool NavigationShell::pagesBuilt() const
{
    // Before attachPlayer the list is empty, so this stays false until every slot has a page.
    return !m_pages.isEmpty() && !m_pages.contains(nullptr);
}

QWidget* NavigationShell::page(int tab)
{
    // Asking for an unbuilt page builds all remaining pages synchronously; an index out of range
    // gives null.
    if (tab >= 0 && tab < m_pages.size() && !m_pages[tab])
        buildAllPages();
    return m_pages.value(tab);
}

void NavigationShell::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first frame is on its way: the pages to come follow once it is out.
    if (!m_pagesQueued && !m_pages.isEmpty() && !pagesBuilt()) {
        m_pagesQueued = true;
        m_pagesFallback.stop();
        QTimer::singleShot(0, this, &NavigationShell::buildNextPage);
    }
}

void NavigationShell::buildNextPage()
{
    // Marked as queued here too, so a paint after the fallback fired starts no second chain.
    m_pagesQueued = true;
    m_pagesFallback.stop();
    // The lowest missing tab index is built next.
    const qsizetype next = m_pages.indexOf(nullptr);
    if (next < 0)
        return;
    Guard::run([this, next] {
        QWidget* page = makePage(int(next));
        m_pages[next] = page;
        page->setGeometry(m_tabs->rect());
        // The page is hidden unless its tab is current; its refresh state learns its visibility
        // either way.
        setPageShown(page, int(next) == m_root->currentTab());
    });
    // If the slot is still empty after the attempt, no further step is queued, so a page that
    // fails to build ends the background chain.
    if (pagesBuilt()) {
        // Stacked in tab order, as if all had been built at once. Raising a page, even a hidden
        // one, has the whole tab area painted again, so pages already in order stay as they are.
        if (!stackedInTabOrder()) {
            // Raising each page in index order leaves the last tab on top, matching a build of all
            // the pages at once.
            for (QWidget* page : std::as_const(m_pages))
                page->raise();
        }
    } else if (m_pages[next]) {
        // Building one page per event-loop turn lets painting and input run between pages.
        QTimer::singleShot(0, this, &NavigationShell::buildNextPage);
    }
}

bool NavigationShell::stackedInTabOrder() const
{
    // Walks m_tabs' children, skipping anything that is not one of the pages, and requires the
    // pages to appear exactly in index order. Children A, C, B for tabs A, B, C fail at C.
    qsizetype next = 0;
    for (QObject* child : m_tabs->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || !m_pages.contains(widget))
            continue;
        if (next >= m_pages.size() || widget != m_pages[next])
            return false;
        ++next;
    }
    return next == m_pages.size();
}

void NavigationShell::buildAllPages()
{
    // If a step leaves the number of missing pages unchanged, the loop stops instead of spinning.
    while (!m_pages.isEmpty() && !pagesBuilt()) {
        const qsizetype before = m_pages.count(nullptr);
        buildNextPage();
        if (m_pages.count(nullptr) == before)
            return; // a page that cannot be built stays missing
    }
}

void NavigationShell::applyTheme()
{
    // Only the two navigation bars take the accent here.
    const QColor accent = m_parts.theme().accentColor();
    m_side->setAccent(accent);
    m_bottom->setTheme(TavixNavTheme::fromAccent(accent));
}

void NavigationShell::applyLanguage()
{
    // The bottom bar's labels are refreshed here; followNavOrder rebuilds the side navigation's
    // items in the new language.
    m_bottom->setItems(navItems());
    followNavOrder();
}

void NavigationShell::followNavOrder()
{
    const QList<TavixNavItem> items = navItems();
    const QList<int> order = m_root->navOrder();
    QList<TavixNavItem> sideItems;
    // value() gives a default item for a tab index outside the registry.
    for (int tab : order)
        sideItems << items.value(tab);
    m_side->setItems(sideItems);
    // The downloader's position is -1 when it is not in the order.
    m_side->setDownloaderPosition(int(order.indexOf(TabRegistry::indexOf(TabId::downloader))));
    const qsizetype selected = order.indexOf(m_root->currentTab());
    m_side->setSelected(selected < 0 ? std::nullopt : std::optional<int>(int(selected)));
    layoutShell();
}

void NavigationShell::setPageShown(QWidget* page, bool shown)
{
    // The page is only hidden here, never shown, so that showTab decides how it appears: with the
    // entrance animation or a plain show.
    if (!shown)
        page->hide();
    if (auto* refresh = dynamic_cast<LibraryRefreshState*>(page))
        refresh->onLibraryTabVisibilityChanged(shown);
}

void NavigationShell::showTab(bool animate)
{
    const int current = m_root->currentTab();
    const qsizetype position = m_root->navOrder().indexOf(current);
    m_side->setSelected(position < 0 ? std::nullopt : std::optional<int>(int(position)));
    m_bottom->setSelected(current);
    // Before attachPlayer only the navigation selection follows the tab.
    if (m_pages.isEmpty())
        return;
    // A tab chosen before its page came builds the pages still to come now.
    if (!m_pages.value(current))
        buildAllPages();
    // Entrances still running are finished first so an earlier page does not keep animating over
    // the new one.
    TabEntrance::finishAll(m_tabs);
    // When park reports true, focus is handed to the page once it is visible.
    if (FocusHandover::park(m_tabs, m_pages.value(current), m_tabs))
        m_focusWaits = true;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (QWidget* page = m_pages[i])
            setPageShown(page, i == current);
    }
    QWidget* page = m_pages.value(current);
    if (current != m_shownTab)
        m_entryWaits = page && page->focusProxy();
    if (page) {
        // Re-showing the same tab skips the animation and just shows the page.
        if (animate && current != m_shownTab)
            TabEntrance::play(page);
        else
            page->show();
        // A page that is not visible yet gets its focus later, from the Show event in eventFilter.
        if (page->isVisible())
            focusInto(page);
    }
    m_shownTab = current;
}

void NavigationShell::focusInto(QWidget* page)
{
    // Entry focus wins and clears both flags, so the handover does not run afterwards.
    if (m_entryWaits) {
        m_entryWaits = false;
        m_focusWaits = false;
        page->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_focusWaits)
        return;
    m_focusWaits = false;
    FocusHandover::handTo(page, m_tabs);
}

bool NavigationShell::eventFilter(QObject* watched, QEvent* event)
{
    // Only the Show event of the current tab's page, while a focus step is pending, moves focus.
    if (event->type() == QEvent::Show && (m_focusWaits || m_entryWaits)
        && watched == m_pages.value(m_root->currentTab()))
        focusInto(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

void NavigationShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutShell();
}

void NavigationShell::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutShell();
}

void NavigationShell::layoutShell()
{
    const int w = width();
    const int h = height();
    // The layout is wide when the width is at least NavStyle::wideFrom, and narrow below that.
    m_wide = w >= NavStyle::wideFrom;
    const int m = NavStyle::margin;
    const int g = NavStyle::gap;
    m_sidePanel->setVisible(m_wide);
    m_contentPanel->setVisible(m_wide);
    m_bottomPanel->setVisible(!m_wide);
    if (m_playerBar)
        m_playerBar->setVisible(m_wide);
    if (m_nowPlaying)
        m_nowPlaying->setVisible(!m_wide);
    QRect tabs;
    if (m_wide) {
        const int barHeight = m_playerBar ? m_playerBar->height() : 0;
        // The side column and the tab area share one row above the player bar. With height 800,
        // margin 12, bar 80 and gap 8, the row is 800 − 24 − 88 = 688.
        const int rowHeight = h - 2 * m - (barHeight ? barHeight + g : 0);
        QRect side(m, m, NavStyle::sideWidth, rowHeight);
        tabs = QRect(m + NavStyle::sideWidth + g, m, w - 2 * m - NavStyle::sideWidth - g, rowHeight);
        // The row reads from the leading side.
        if (layoutDirection() == Qt::RightToLeft) {
            side.moveRight(w - 1 - m);
            tabs.moveLeft(m);
        }
        m_sidePanel->setGeometry(side);
        m_contentPanel->setGeometry(tabs);
        if (m_playerBar)
            m_playerBar->setGeometry(m, h - m - barHeight, w - 2 * m, barHeight);
    } else {
        // From the bottom up: the bottom bar, a gap, the now-playing bar, another gap, then the
        // tab area, which spans the full width from the top.
        const int navTop = h - m - NavStyle::barHeight;
        m_bottomPanel->setGeometry(m, navTop, w - 2 * m, NavStyle::barHeight);
        int tabsBottom = navTop - g;
        if (m_nowPlaying) {
            const int npHeight = m_nowPlaying->height();
            m_nowPlaying->setGeometry(m, tabsBottom - npHeight, w - 2 * m, npHeight);
            tabsBottom -= npHeight + g;
        }
        // The height is clamped at zero so very short windows get an empty tab area rather than a
        // negative one.
        tabs = QRect(0, 0, w, std::max(0, tabsBottom));
    }
    m_tabs->setGeometry(tabs);
    // Every built page fills the tab area; missing pages get their geometry when they are built.
    for (QWidget* page : m_pages) {
        if (page)
            page->setGeometry(m_tabs->rect());
    }
    update();
}
