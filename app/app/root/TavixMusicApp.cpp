/*
 * Builds and runs the root view of the application: the window frame with backdrop, title bar,
 * page stack and resize zones, plus the theme, language, tab and mini-mode state the shell reads.
 * The theme and locale scopes call back into applyTheme and applyLanguage. applyTheme rescales
 * fonts and moves a ThemeTransition toward the new accent, and each step of that transition comes
 * back through showTheme. The host window is themed only after the first showing. release and the
 * destructor tear things down in a fixed order, so that views go before the scopes and services
 * they use.
 */
#include "app/root/TavixMusicApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>
#include <QVBoxLayout>

#include "app/start/AppComposition.h"
#include "app/root/BackdropHost.h"
#include "app/navigation/NavigationShell.h"
#include "app/navigation/Navigator.h"
#include "app/root/PlayerErrorAlerter.h"
#include "app/root/QtTranslations.h"
#include "app/root/RootKeyFilter.h"
#include "app/root/RootTheme.h"
#include "app/root/ThemeTransition.h"
#include "services/accounts/AccountService.h"
#include "services/common/IgnoredError.h"
#include "services/sync/LibrarySyncService.h"
#include "widgets/player/bar/MiniPlayerView.h"
#include "widgets/player/bar/NowPlayingBar.h"
#include "widgets/player/bar/PlayerBar.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "services/locale/LocaleController.h"
#include "services/locale/LocaleScope.h"
#include "services/store/SettingsScope.h"
#include "services/media/PictureScope.h"
#include "services/playback/AlarmService.h"
#include "services/playback/PlayerService.h"
#include "services/store/PrefKeys.h"
#include "services/store/ProfileService.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/AppLifecycle.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/text/TextController.h"
#include "widgets/shell/FadeThroughTransition.h"
#include "widgets/shell/NavStyle.h"
#include "widgets/shell/PushedPageBar.h"
#include "widgets/shell/window/WindowEdgeResizers.h"
#include "widgets/shell/window/WindowResizeGrip.h"
#include "widgets/shell/window/WindowTitleBar.h"

// The four scopes have no parent, so the destructor deletes each one itself, at a fixed point in
// its order.
TavixMusicApp::TavixMusicApp(AppComposition& services, QWidget* parent) : ShellHost(parent), m_services(services)
{
    setObjectName(QStringLiteral("tavixApp"));
    m_searchController = new TextController(this);
    m_settingsSection = new OptionalText(this);
    m_lifecycle = new AppLifecycle(this);

    // Application-wide scopes: sheets, dialogs and messages open over the host's window, which
    // lies above the root view.
    m_themeScope = new AppThemeScope(&m_services.theme(), nullptr);
    m_localeScope = new LocaleScope(&m_services.locale(), nullptr);
    m_settingsScope = new SettingsScope(m_services.store(), m_services.settings().libraryChanges(), nullptr);
    m_pictureScope = new PictureScope(m_services.pictures(), nullptr);
    // The transition calls showTheme with settled false for the frames in between and true for its
    // final colour.
    m_themeTransition =
        new ThemeTransition(this, [this](const QColor& accent, bool settled) { showTheme(accent, settled); });
    connect(m_themeScope, &AppThemeScope::changed, this, &TavixMusicApp::applyTheme);
    connect(m_localeScope, &LocaleScope::changed, this, &TavixMusicApp::applyLanguage);
    // The frame is built before the first applyTheme, so the font rescale and the shell's theme
    // reach the built widgets.
    buildFrame();
    applyTheme();
}

TavixMusicApp::~TavixMusicApp()
{
    // The palette goes first: its opener resumes while this object is still whole.
    if (m_paletteContent)
        delete m_paletteContent->parentWidget();
    // release runs only once. For a root that was never shown it just sets the flag.
    release();
    delete m_localeScope;
    delete m_themeScope;
    // Puts the text scale that applyTheme set back to 1.0.
    Fonts::setTextScale(1.0);
    // The views go before the services they show.
    QList<QPointer<QObject>> views;
    for (QObject* child : children()) {
        if (child->isWidgetType())
            views.append(child);
    }
    for (const QPointer<QObject>& view : views)
        delete view.data();
    // These two scopes outlive the views that may still use them while they are deleted.
    delete m_pictureScope;
    delete m_settingsScope;
}

void TavixMusicApp::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The window content: backdrop, then title bar over the page stack, then the resize zones
    // and the grip on top.
    m_windowContent = new QWidget(this);
    m_windowContent->setObjectName(QStringLiteral("windowContent"));
    auto* contentLayout = new QVBoxLayout(m_windowContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_backdrop = new BackdropHost(m_services.performance(), m_windowContent);
    contentLayout->addWidget(m_backdrop);
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("windowFrame"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WindowTitleBar(m_services.channel(), frame));

    m_pageStack = new PageStack;
    m_pageStack->setObjectName(QStringLiteral("rootPageStack"));
    m_pageStack->setTransition(std::make_shared<FadeThroughTransition>());
    // A hook is given only to pages decorated while wiring is on. It checks the flag and that the
    // root still exists on every call, so after release it gives nullptr.
    m_pageStack->setDecorator([this](QWidget* page, const QString& name) {
        PushedPageBar::Hook hook;
        if (m_wiresPushedPageBars) {
            hook = [self = QPointer<TavixMusicApp>(this)](QWidget* context) -> QWidget* {
                return self && self->m_wiresPushedPageBars ? self->barForPushedPage(context) : nullptr;
            };
        }
        return PushedPageBar::decorate(page, name, std::move(hook));
    });
    // The alerter wraps the page stack and takes its place in the column, with stretch 1 so it
    // fills the space under the title bar.
    m_alerter = new PlayerErrorAlerter(m_pageStack, frame);
    column->addWidget(m_alerter, 1);
    m_backdrop->setContent(frame);

    new WindowEdgeResizers(m_services.channel(), m_windowContent);
    new WindowResizeGrip(m_services.channel(), m_windowContent);
    layout->addWidget(m_windowContent);

    m_navigator = new Navigator(m_pageStack, m_services, this);
    m_shell = new NavigationShell(this, m_services);
    // The shell is the bottom page that popToFirst returns to.
    m_pageStack->setFirst(m_shell, QStringLiteral("shell"));
}

void TavixMusicApp::applyTheme()
{
    // Page text follows the interface scale: painted text on the next paint, fonts that
    // widgets set for themselves are moved to the new scale here.
    const double scale = m_services.theme().uiScale();
    // Nothing is rescaled when the scale has not changed. Going from 1.0 to 1.25, fonts set on
    // widgets in this subtree move by that ratio, and so do those in the host window's other
    // direct children once it is shown.
    if (const double before = Fonts::textScale(); scale != before) {
        Fonts::setTextScale(scale);
        Fonts::rescaleSetFonts(this, before, scale);
        if (QWidget* host = window(); host != this && m_firstShown) {
            for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child != this)
                    Fonts::rescaleSetFonts(child, before, scale);
        }
        for (QWidget* widget : findChildren<QWidget*>())
            widget->update();
    }
    // moveTo blends toward the accent, while onFirstShow uses jumpTo for the first colour.
    m_themeTransition->moveTo(RootTheme::accentOf(&m_services.theme()));
    if (m_shell)
        m_shell->applyTheme();
}

void TavixMusicApp::showTheme(const QColor& accent, bool settled)
{
    // Overlays live in the host's window around the root view. The window goes first:
    // re-polishing its children gives the root back its previous palette.
    const auto apply = settled ? &RootTheme::apply : &RootTheme::applyPalette;
    // The host is skipped until the first showing, and also when the root is its own window.
    if (QWidget* host = window(); host != this && m_firstShown)
        apply(host, accent);
    apply(this, accent);
}

QMap<QString, QString> TavixMusicApp::trayLabels() const
{
    // Each label is looked up in the current locale, under the key the desktop integration uses.
    const QString code = m_services.locale().code();
    return {
        {QStringLiteral("show"), L::byCode(code, Texts::tray_show)},
        {QStringLiteral("prev"), L::byCode(code, Texts::previous)},
        {QStringLiteral("play"), L::byCode(code, Texts::media_play)},
        {QStringLiteral("pause"), L::byCode(code, Texts::media_pause)},
        {QStringLiteral("next"), L::byCode(code, Texts::next)},
        {QStringLiteral("quit"), L::byCode(code, Texts::tray_quit)},
    };
}

void TavixMusicApp::applyLanguage()
{
    // Qt's own texts (standard buttons, text-field menus) follow the language. Changing the
    // translators repaints every widget, so the same language keeps the one in place.
    const QString code = m_services.locale().code();
    // The first call only creates the translator. A later change of code takes the old one out of
    // the application before new files are loaded into it.
    if (!m_qtTranslator) {
        m_qtTranslator = new QTranslator(this);
    } else if (code != m_qtTranslatorCode) {
        QCoreApplication::removeTranslator(m_qtTranslator);
    }
    if (code != m_qtTranslatorCode) {
        // The code is recorded even when loading fails, so the same language is not tried again. A
        // language with no Qt translations leaves no translator installed.
        m_qtTranslatorCode = code;
        if (loadQtTranslations(*m_qtTranslator, code))
            QCoreApplication::installTranslator(m_qtTranslator);
    }
    // The desktop integration can be absent, so the labels are sent only when it exists.
    if (m_services.desktop())
        m_services.desktop()->setLabels(trayLabels());
    if (m_shell)
        m_shell->applyLanguage();
}

void TavixMusicApp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // m_windowContent is null until buildFrame has run.
    if (event->type() == QEvent::LayoutDirectionChange && m_windowContent) {
        // The chrome is always laid out left to right.
        if (auto* bar = m_windowContent->findChild<WindowTitleBar*>())
            bar->setLayoutDirection(Qt::LeftToRight);
    }
}

AppParts& TavixMusicApp::parts() const
{
    return m_services;
}

PageRoutes& TavixMusicApp::routes() const
{
    return *m_navigator;
}

void TavixMusicApp::setCurrentTab(int index)
{
    // A negative index, one at or past the tab count, or the current tab changes nothing and emits
    // nothing.
    if (index < 0 || index >= TabRegistry::count() || index == m_currentTab)
        return;
    m_currentTab = index;
    Q_EMIT currentTabChanged(index);
}

void TavixMusicApp::goToTab(int index)
{
    // Pushed pages are popped even when the tab stays the same.
    if (m_pageStack)
        m_pageStack->popToFirst();
    setCurrentTab(index);
}

void TavixMusicApp::loadNavOrder()
{
    try {
        const auto stored = m_services.store().find(PrefKeys::navOrder);
        // A missing entry is read as an empty list. If there is no usable order, or the order has
        // not changed, nothing happens and no signal is emitted.
        const auto order = TabRegistry::orderFromStored(stored.value_or(QStringList()));
        if (order && *order != m_navOrder) {
            m_navOrder = *order;
            Q_EMIT navOrderChanged();
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a broken store leaves the default order");
    }
}

void TavixMusicApp::reorderNav(int from, int to)
{
    if (from < 0 || from >= m_navOrder.size() || to < 0 || to >= m_navOrder.size())
        return;
    QList<int> order = m_navOrder;
    // With [0,1,2,3], moving from 0 to 2 takes out 0 to give [1,2,3], then inserts it at 2 to give
    // [1,2,0,3].
    order.insert(to, order.takeAt(from));
    m_navOrder = order;
    // Listeners see the new order before it is stored, and a failed store leaves it in memory.
    Q_EMIT navOrderChanged();
    try {
        m_services.store().set(PrefKeys::navOrder, TabRegistry::storedOrder(order));
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the new order holds for this run");
    }
}

void TavixMusicApp::openPlayer(bool lyrics)
{
    m_navigator->open(Route::player(lyrics));
}

QWidget* TavixMusicApp::barForPushedPage(QWidget* context)
{
    // The window's width decides, not the page's.
    Q_UNUSED(context);
    const QWidget* window = this->window();
    // Each call builds a new bar: the full player bar at NavStyle::wideFrom and wider, and the
    // now-playing bar below that.
    if (window && window->width() >= NavStyle::wideFrom)
        return m_shell->makePlayerBar();
    return m_shell->makeNowPlayingBar();
}

void TavixMusicApp::applyMiniMode()
{
    // Without a desktop integration, neither mini mode nor a hidden window applies.
    const bool mini = m_services.desktop() && m_services.desktop()->miniMode();
    const bool hidden = m_services.desktop() && m_services.desktop()->windowHidden();
    // Animations under the content stop while it cannot be seen.
    AnimationGate::setStopped(m_windowContent, mini || hidden);
    // The mini player is created once, the first time mini mode is entered, and put below the
    // content in the root layout. After that it is only shown or hidden.
    if (mini && !m_miniPlayer) {
        m_miniPlayer = new MiniPlayerView(m_services.player(), m_services.desktop(), this);
        layout()->addWidget(m_miniPlayer);
    }
    // The content keeps its tab, scroll positions and pushed pages while it is hidden.
    m_windowContent->setVisible(!mini);
    if (m_miniPlayer)
        m_miniPlayer->setVisible(mini);
}

void TavixMusicApp::release()
{
    if (m_released)
        return;
    // The flag is set before the check for a first showing, so a root released before it is shown
    // never starts its services in showEvent.
    m_released = true;
    if (!m_firstShown)
        return;
    // Turning the flag off makes hooks already handed out give nullptr.
    m_wiresPushedPageBars = false;
    if (m_settingsSection)
        m_settingsSection->clear();
    if (m_keys) {
        // The filter is taken off the application before it is deleted.
        qApp->removeEventFilter(m_keys);
        delete m_keys.data();
    }
    // Account changes stop reaching onAccountChanged before the services are disposed.
    disconnect(&m_services.accounts(), nullptr, this, nullptr);
    // What is left of the services goes with the composition.
    m_services.dispose();
    if (m_searchController)
        m_searchController->clear();
}
