#include "screens/settings/SettingsScreen.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "screens/accounts/AccountScreen.h"
#include "screens/settings/SettingsMenu.h"
#include "screens/settings/panes/SettingsPane.h"
#include "screens/settings/SettingsPanes.h"
#include "services/accounts/AccountService.h"
#include "services/accounts/CrashReporter.h"
#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/library/MusicFolderService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/locale/L.h"
#include "services/net/Endpoints.h"
#include "services/store/PrefKeys.h"
#include "services/store/ProfileService.h"
#include "services/sync/LibrarySyncService.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"

QString SettingsScreen::privacyUrl()
{
    return Endpoints::base(Endpoint::HostedService) + QStringLiteral("/privacy");
}

bool SettingsScreen::canOpen(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

SettingsScreen::SettingsScreen(SettingsService* settings, MusicFolderService* downloads, ThemeController* theme,
    ProfileService* profiles, AccountService* accounts, DesktopIntegration* desktop, PerformanceService& performance,
    VisualizerService& visualizer, PlayerService* player, EqualizerService* equalizer, LibrarySyncService* sync,
    CrashReporter* crashReporter, bool tabVisible, OptionalText* settingsSection, QWidget* parent)
    : QWidget(parent), m_settings(settings ? *settings : SettingsService()), m_downloads(downloads), m_theme(theme),
      m_profiles(profiles), m_accounts(accounts), m_desktop(desktop), m_performance(performance),
      m_visualizer(visualizer), m_player(player), m_equalizer(equalizer), m_sync(sync), m_crashReporter(crashReporter),
      m_section(settingsSection), m_initialVisible(tabVisible)
{
    setObjectName(QStringLiteral("settingsTab"));
    setFocusPolicy(Qt::StrongFocus);
    m_state.crashReports = m_crashReporter ? m_crashReporter->enabled() : PrefKeys::crashReportsEnabledDefault;
    m_address = Kit::field(QString(), L::of(this, QStringLiteral("server_address_hint")), this);
    m_address->setObjectName(QStringLiteral("settingsServerAddress"));
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_address->hide();
    buildUi();

    startLibraryRefresh(this);
    if (m_section) {
        connect(m_section, &OptionalText::changed, this, &SettingsScreen::openRequested);
        openRequested();
    }
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, &SettingsScreen::rebuild);
    if (m_profiles)
        connect(m_profiles, &ProfileService::changed, this, &SettingsScreen::rebuild);
    if (m_accounts)
        connect(m_accounts, &AccountService::changed, this, &SettingsScreen::rebuild);
    if (m_desktop)
        connect(m_desktop, &DesktopIntegration::changed, this, &SettingsScreen::rebuild);
    if (m_sync)
        connect(m_sync, &LibrarySyncService::changed, this, &SettingsScreen::rebuild);
    connect(&m_performance, &PerformanceService::changed, this, &SettingsScreen::rebuild);
    // Whoever moves the music folder, the library section shows the new one.
    connect(&m_settings.store(), &PreferencesStore::keyChanged, this, [this](const QString& key) {
        if (key == PrefKeys::musicDirectory)
            Guard::run([this] { load(); });
    });

    // Started one after the other without waiting for each other.
    if (m_profiles) {
        try {
            m_profiles->load();
        } catch (...) {
            // A broken profile list leaves the profiles as they were; the page loads all the same.
        }
    }
    Guard::run([this] { load(); });
    m_address->setText(m_settings.getServerAddress());
    Guard::run([this] { loadSavedServers(); });
    QTimer::singleShot(0, this, [this] {
        m_state.appVersion = QStringLiteral(TAVIX_VERSION);
        rebuild();
    });
}

SettingsScreen::~SettingsScreen()
{
    if (m_section)
        disconnect(m_section, nullptr, this, nullptr);
    endLibraryRefresh();
}

MusicFolderService* SettingsScreen::downloads() const
{
    return m_downloads.data();
}

ThemeController* SettingsScreen::theme() const
{
    return m_theme.data();
}

ProfileService* SettingsScreen::profiles() const
{
    return m_profiles.data();
}

AccountService* SettingsScreen::accounts() const
{
    return m_accounts.data();
}

DesktopIntegration* SettingsScreen::desktop() const
{
    return m_desktop.data();
}

PlayerService* SettingsScreen::player() const
{
    return m_player.data();
}

EqualizerService* SettingsScreen::equalizer() const
{
    return m_equalizer.data();
}

CrashReporter* SettingsScreen::crashReporter() const
{
    return m_crashReporter.data();
}

LibrarySyncService* SettingsScreen::sync() const
{
    return m_sync.data();
}

void SettingsScreen::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(4);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 4, 16, 4);
    bar->setSpacing(6);
    m_back = new IconButton(Icons::arrowBack, this);
    m_back->setObjectName(QStringLiteral("settingsBack"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { select(std::nullopt); });
    bar->addWidget(m_back);
    m_title = Kit::label(QString(), SettingsStyle::headingPx + 4, Qt::white, 700, this);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    bar->addWidget(m_title, 1);
    outer->addLayout(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_menu = new SettingsMenu(this);
    body->addWidget(m_menu);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("settingsContent"));
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);
    retranslate();
    applyLayout(false);
}

void SettingsScreen::retranslate()
{
    m_back->setToolTip(L::of(this, QStringLiteral("back")));
    m_address->setPlaceholderText(L::of(this, QStringLiteral("server_address_hint")));
}

QCoro::Task<> SettingsScreen::onRefreshLibrary()
{
    load();
    co_return;
}

bool SettingsScreen::isWide() const
{
    return width() >= SettingsStyle::wideFrom;
}

std::optional<SettingsSection> SettingsScreen::effectiveSection() const
{
    if (!m_selected && isWide())
        return SettingsSection::account;
    return m_selected;
}

QString SettingsScreen::titleText() const
{
    if (isWide() || !m_selected)
        return L::of(this, QStringLiteral("settings_title"));
    return L::of(this, settingsSectionMeta(*m_selected).titleKey);
}

bool SettingsScreen::backShown() const
{
    return !isWide() && m_selected.has_value();
}

void SettingsScreen::select(std::optional<SettingsSection> section)
{
    m_selected = section;
    applyLayout(true);
}

bool SettingsScreen::handleBack()
{
    if (isWide() || !m_selected)
        return false;
    select(std::nullopt);
    return true;
}

void SettingsScreen::openRequested()
{
    if (!m_section || !m_section->value())
        return;
    const QString name = *m_section->value();
    // Back to none first, so the same name can be sent again.
    m_section->clear();
    if (const std::optional<SettingsSection> section = settingsSectionNamed(name))
        select(section);
}

SettingsPane* SettingsScreen::pane(SettingsSection section)
{
    if (SettingsPane* existing = m_panes.value(int(section)))
        return existing;
    SettingsPane* made = makeSettingsPane(section, this, m_stack);
    made->setObjectName(QStringLiteral("settingsPane_") + settingsSectionMeta(section).name);
    made->rebuild();
    m_stack->addWidget(made);
    m_panes.insert(int(section), made);
    return made;
}

void SettingsScreen::applyLayout(bool animate)
{
    const bool wide = isWide();
    const std::optional<SettingsSection> shown = effectiveSection();
    m_title->setText(titleText());
    m_back->setVisible(backShown());
    m_menu->setHighlighted(wide ? shown : std::nullopt);
    if (wide) {
        m_menu->setFixedWidth(SettingsStyle::menuWidth);
        m_menu->show();
    } else {
        m_menu->setMinimumWidth(0);
        m_menu->setMaximumWidth(QWIDGETSIZE_MAX);
        m_menu->setVisible(!shown);
    }
    m_stack->setVisible(shown.has_value());
    if (shown)
        m_stack->setCurrentWidget(pane(*shown));
    const QString key = (wide ? QStringLiteral("wide:") : QStringLiteral("narrow:"))
        + (shown ? settingsSectionMeta(*shown).name : QStringLiteral("menu"));
    if (key != m_shownKey) {
        const bool sameLayout = m_shownKey.section(QLatin1Char(':'), 0, 0) == key.section(QLatin1Char(':'), 0, 0);
        m_shownKey = key;
        if (animate || sameLayout)
            fadeIn(shown ? static_cast<QWidget*>(m_stack) : static_cast<QWidget*>(m_menu));
    }
}

void SettingsScreen::fadeIn(QWidget* widget)
{
    if (!isVisible())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(SettingsStyle::switchMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QWidget> target(widget);
    connect(fade, &QAbstractAnimation::finished, widget, [target, effect] {
        if (target && target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    fade->start();
    Motion::track(fade);
}

void SettingsScreen::rebuild()
{
    m_menu->rebuild();
    for (SettingsPane* p : std::as_const(m_panes))
        p->refresh();
    applyLayout(false);
    Q_EMIT rebuilt();
}

void SettingsScreen::load()
{
    PageGuard guard(this);
    QPointer<MusicFolderService> downloads = m_downloads;
    if (!downloads)
        return;
    const QString folder = downloads->songsDir();
    const int count = int(m_settings.getLocalSongsUnique().size());
    if (!guard)
        return;
    m_state.folderPath = folder;
    m_state.songCount = count;
    rebuild();
}

void SettingsScreen::loadSavedServers()
{
    PageGuard guard(this);
    QList<SavedServer> servers = m_settings.getSavedServers();
    std::optional<QString> fallback = m_settings.getDefaultServer();
    if (!guard)
        return;
    m_state.savedServers = std::move(servers);
    m_state.defaultServer = std::move(fallback);
    rebuild();
}

void SettingsScreen::snack(const QString& text)
{
    if (PageGuard(this))
        MessageBar::show(this, text);
}

QCoro::Task<> SettingsScreen::openUrl(QString address)
{
    PageGuard guard(this);
    bool opened = false;
    try {
        opened = canOpen(address) && QDesktopServices::openUrl(QUrl(address));
    } catch (...) {
        opened = false;
    }
    if (!opened && guard)
        snack(L::of(this, QStringLiteral("link_open_failed")));
    co_return;
}

QCoro::Task<> SettingsScreen::openAccount(bool add)
{
    PageStack* stack = PageStack::of(this);
    if (!stack || !m_accounts)
        co_return;
    PageGuard guard(this);
    QPointer<SettingsScreen> self(this);
    Completion closed = stack->push(QStringLiteral("account"), new AccountScreen(m_accounts, add));
    co_await closed;
    if (self && guard)
        rebuild();
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout(false);
}

void SettingsScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && handleBack())
        return;
    QWidget::keyPressEvent(event);
}

void SettingsScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && handleBack())
        return;
    QWidget::mousePressEvent(event);
}

void SettingsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuild();
    }
}
