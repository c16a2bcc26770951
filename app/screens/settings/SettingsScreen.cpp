/*
 * Hosts the settings tab: a bar with a back button and a title, the section menu, and a stack
 * holding panes that are made only when first shown. The page's width decides the layout.
 * applyLayout places the menu and one pane side by side on a wide page, with account as the
 * default. On a narrow page it shows either the menu or the selected pane. It runs after every
 * selection, resize and rebuild. Values shared with the panes live in the SettingsHost state. load
 * and loadSavedServers fill that state and then call rebuild, which refreshes the menu and every
 * pane made so far. Owner signals and preference key changes trigger those reloads.
 */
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

#include "screens/common/PageRoutes.h"
#include "screens/settings/SettingsMenu.h"
#include "screens/settings/panes/SettingsPane.h"
#include "screens/settings/SettingsPanes.h"
#include "services/accounts/AccountService.h"
#include "services/accounts/CrashReporter.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "services/store/PrefKeys.h"
#include "services/store/ProfileService.h"
#include "services/store/SongListReading.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "services/updates/ProgramVersion.h"

SettingsScreen::SettingsScreen(SettingsDeps deps, bool tabVisible, QWidget* parent)
    : SettingsHost(parent), m_deps(std::move(deps)), m_initialVisible(tabVisible)
{
    setObjectName(QStringLiteral("settingsTab"));
    // The page takes the focus for its keys; its controls show the ring.
    setFocusPolicy(Qt::StrongFocus);
    Kit::setWantsFocusRing(this, false);
    // Seeded from the crash reporter when there is one, otherwise from the preference's default
    // value.
    state().crashReports =
        m_deps.crashReporter ? m_deps.crashReporter->enabled() : PrefKeys::crashReportsEnabled.defaultValue;
    // Created before buildUi, because buildUi's retranslate sets this field's placeholder. It
    // stays hidden on the page itself; sections reach it through addressField().
    m_address = Kit::field(QString(), L::of(this, Texts::server_address_hint), this);
    m_address->setObjectName(QStringLiteral("settingsServerAddress"));
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_address->hide();
    buildUi();

    // Paired with endLibraryRefresh in the destructor.
    startLibraryRefresh(this);
    // The immediate call handles a section name that was set before the page existed.
    if (m_deps.requestedSection) {
        connect(m_deps.requestedSection, &OptionalText::changed, this, &SettingsScreen::openRequested);
        openRequested();
    }
    if (m_deps.theme)
        connect(m_deps.theme, &ThemeController::changed, this, &SettingsScreen::rebuild);
    if (m_deps.profiles)
        connect(m_deps.profiles, &ProfileService::changed, this, &SettingsScreen::rebuild);
    if (m_deps.accounts)
        connect(m_deps.accounts, &AccountService::changed, this, &SettingsScreen::rebuild);
    // The owners only one section shows (the desktop switches, the library sync, the
    // performance limits) are followed by that section alone.
    // Whoever moves the music folder, the library section shows the new one.
    connect(&m_deps.settings.store(), &PreferencesStore::keyChanged, this, [this](const QString& key) {
        // A music folder change reloads the folder and the song count. The server keys go through
        // followServerStore, which collapses a burst of them into one reload.
        if (key == PrefKeys::musicDirectory.name)
            Guard::run([this] { load(); });
        // Whoever changes the music server (the first-run guide, a section of this page), the
        // server section shows the store as it is.
        if (key == PrefKeys::serverAddress.name || key == PrefKeys::defaultServer.name
            || key == PrefKeys::savedServers.name)
            followServerStore();
    });

    // Started one after the other without waiting for each other.
    if (m_deps.profiles) {
        // A failing profile load is noted and swallowed, so construction goes on with the profiles
        // as they were.
        try {
            m_deps.profiles->load();
        } catch (...) {
            IgnoredError::note(std::current_exception(),
                "a broken profile list leaves the profiles as they were; the page loads all the same");
        }
    }
    Guard::run([this] { load(); });
    // The field is filled once here. Afterwards followServerStore keeps it in step with the store
    // until the user edits it.
    m_address->setText(m_deps.settings.servers().getServerAddress());
    Guard::run([this] { loadSavedServers(); });
    // A zero-delay timer, so the version is read on a later event loop turn. Until then appVersion
    // is empty, and the rebuild that follows shows it.
    QTimer::singleShot(0, this, [this] {
        state().appVersion = ProgramVersion::current();
        rebuild();
    });
}

// Explicitly drops the connection to the requested-section owner, then ends the library refresh
// started in the constructor.
SettingsScreen::~SettingsScreen()
{
    if (m_deps.requestedSection)
        disconnect(m_deps.requestedSection, nullptr, this, nullptr);
    endLibraryRefresh();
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
    // Back always returns to no selection. On a wide page that still shows account, because of
    // effectiveSection.
    connect(m_back, &QAbstractButton::clicked, this, [this] { select(std::nullopt); });
    bar->addWidget(m_back);
    m_title = Kit::label(QString(), SettingsStyle::headingPx + 4, Qt::white, 700, this);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    bar->addWidget(m_title, 1);
    outer->addLayout(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_menu = new SettingsMenu(m_deps, this);
    body->addWidget(m_menu);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("settingsContent"));
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);
    retranslate();
    // Called with false, so the first layout is set without a fade.
    applyLayout(false);
}

void SettingsScreen::retranslate()
{
    m_back->setToolTip(L::of(this, Texts::back));
    m_address->setPlaceholderText(L::of(this, Texts::server_address_hint));
}

// Reloads synchronously and then completes; nothing is awaited.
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
    // A wide page with nothing selected shows account, while a narrow page with nothing selected
    // shows the menu.
    if (!m_selected && isWide())
        return SettingsSection::account;
    return m_selected;
}

QString SettingsScreen::titleText() const
{
    // The title names the section only on a narrow page showing one. Every other case uses the
    // general settings title.
    if (isWide() || !m_selected)
        return L::of(this, Texts::settings_title);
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
    // For example, a narrow page showing a section returns to the menu and answers true, while a
    // wide page or the narrow menu answers false and does nothing.
    if (isWide() || !m_selected)
        return false;
    select(std::nullopt);
    return true;
}

void SettingsScreen::openRequested()
{
    if (!m_deps.requestedSection || !m_deps.requestedSection->value())
        return;
    const QString name = *m_deps.requestedSection->value();
    // Back to none first, so the same name can be sent again.
    m_deps.requestedSection->clear();
    if (const std::optional<SettingsSection> section = settingsSectionNamed(name))
        select(section);
}

SettingsPane* SettingsScreen::pane(SettingsSection section)
{
    // value() gives nullptr for a section not yet made. Each pane is made once, parented to the
    // stack, named after its section, built, and then cached by its int section value.
    if (SettingsPane* existing = m_panes.value(int(section)))
        return existing;
    SettingsPane* made = makeSettingsPane(section, m_deps, this, m_stack);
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
    // The menu highlights a section only on a wide page. This call can rebuild the menu before the
    // pane is made below.
    m_menu->setHighlighted(wide ? shown : std::nullopt);
    if (wide) {
        m_menu->setFixedWidth(SettingsStyle::menuWidth);
        m_menu->show();
    } else {
        // Undoes the fixed width set for the wide layout, so the narrow menu can take the whole
        // row.
        m_menu->setMinimumWidth(0);
        m_menu->setMaximumWidth(QWIDGETSIZE_MAX);
        m_menu->setVisible(!shown);
    }
    m_stack->setVisible(shown.has_value());
    if (shown)
        m_stack->setCurrentWidget(pane(*shown));
    // The key is, for example, "wide:account" or "narrow:menu". A fade plays only when the key
    // changes and either animation was asked for or the layout kind stayed the same. A resize from
    // narrow menu to wide account changes the prefix, and since animate is false there is no fade.
    // The empty starting key never matches a prefix, so the first layout does not fade.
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
    // A hidden page gets no fade at all.
    if (!isVisible())
        return;
    // The effect is owned by the widget and the animation by the effect. Setting a newer effect
    // deletes this one along with its running animation.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(SettingsStyle::switchMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QWidget> target(widget);
    // The effect is removed at the end only if it is still the widget's current effect. The
    // QPointer covers a widget destroyed in the meantime.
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
    // Panes already made are refreshed rather than recreated, and applyLayout then re-applies the
    // title and visibility.
    for (SettingsPane* p : std::as_const(m_panes))
        p->refresh();
    applyLayout(false);
    Q_EMIT rebuilt();
}

void SettingsScreen::load()
{
    // The guard is tested after songsDir(), so state is written only while it still holds. Without
    // a downloads owner, the folder and the count keep their previous values.
    PageGuard guard(this);
    QPointer<DownloadService> downloads = m_deps.downloads;
    if (!downloads)
        return;
    const QString folder = downloads->songsDir();
    if (!guard)
        return;
    state().folderPath = folder;
    // A large library is read on a worker: the count is shown once it is known.
    if (SongListReading::readyOr(m_deps.settings, this, [this] { Guard::run([this] { load(); }); }))
        state().songCount = int(m_deps.settings.records().getLocalSongsUnique().size());
    else
        state().songCount.reset();
    rebuild();
}

void SettingsScreen::followServerStore()
{
    // One reload for the several keys a single save writes.
    if (m_serverReloadQueued)
        return;
    m_serverReloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_serverReloadQueued = false;
        Guard::run([this] {
            // The field follows the store until the user types into it.
            if (!m_address->isModified())
                m_address->setText(m_deps.settings.servers().getServerAddress());
            loadSavedServers();
        });
    });
}

void SettingsScreen::loadSavedServers()
{
    PageGuard guard(this);
    // Both values are read before the guard is tested, and the state is replaced only if the guard
    // still holds.
    QList<SavedServer> servers = m_deps.settings.servers().getSavedServers();
    std::optional<QString> fallback = m_deps.settings.servers().getDefaultServer();
    if (!guard)
        return;
    state().savedServers = std::move(servers);
    state().defaultServer = std::move(fallback);
    rebuild();
}

void SettingsScreen::snack(const QString& text)
{
    // The message is dropped when the guard fails.
    if (PageGuard(this))
        MessageBar::show(this, text);
}

void SettingsScreen::openUrl(const QString& address)
{
    PageGuard guard(this);
    bool opened = false;
    try {
        opened = canOpen(address) && QDesktopServices::openUrl(QUrl(address));
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure is shown as the address that could not be opened");
        opened = false;
    }
    if (!opened && guard)
        snack(L::of(this, Texts::link_open_failed));
}

QCoro::Task<> SettingsScreen::openAccount(bool add)
{
    // Without an accounts owner there is no account page to open, and the task finishes at once.
    if (!m_deps.accounts)
        co_return;
    PageGuard guard(this);
    Completion closed = m_deps.routes.open(Route::account(add));
    // Waits until the account route reports completion, then rebuilds so the header reflects any
    // sign-in, provided the guard still holds.
    co_await closed;
    if (guard)
        rebuild();
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Crossing the wide threshold while resizing switches the layout without a fade.
    applyLayout(false);
}

void SettingsScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only when it returned a narrow page to the menu. Otherwise it goes to
    // QWidget's default handling.
    if (event->key() == Qt::Key_Escape && handleBack())
        return;
    QWidget::keyPressEvent(event);
}

void SettingsScreen::mousePressEvent(QMouseEvent* event)
{
    // The mouse back button follows the same rule as Escape.
    if (event->button() == Qt::BackButton && handleBack())
        return;
    QWidget::mousePressEvent(event);
}

void SettingsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // retranslate updates the texts set directly on widgets, and rebuild redraws the menu, the
    // panes and the title.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuild();
    }
}
