// The root view's first showing: starting the services in their order, the account rule and
// the delayed first-run tasks and update check.

#include <QShowEvent>
#include <QTimer>

#include "app/start/AppComposition.h"
#include "app/root/BackdropHost.h"
#include "app/navigation/NavigationShell.h"
#include "app/root/PlayerErrorAlerter.h"
#include "app/root/RootKeyFilter.h"
#include "app/root/TavixMusicApp.h"

#include "app/root/RootTheme.h"
#include "app/root/ThemeTransition.h"
#include "services/accounts/AccountService.h"
#include "services/common/IgnoredError.h"
#include "services/sync/LibrarySyncService.h"
#include "screens/onboarding/Onboarding.h"
#include "screens/onboarding/StoreNotice.h"
#include "screens/updates/UpdatePrompt.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/library/DownloadService.h"
#include "services/locale/LocaleController.h"
#include "services/media/PictureCaches.h"
#include "services/playback/AlarmService.h"
#include "services/playback/PlayerService.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SongListReading.h"
#include "services/store/ProfileService.h"
#include "services/updates/ProgramVersion.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/style/FocusRing.h"

namespace {

QCoro::Task<> loadAccounts(QPointer<AccountService> accounts)
{
    if (!accounts)
        co_return;
    auto loading = accounts->load();
    co_await loading;
}

QCoro::Task<> checkForUpdate(QPointer<QWidget> stack, UpdateService::Hooks hooks)
{
    auto checking = UpdatePrompt::checkOnStartup(stack, std::move(hooks));
    co_await checking;
}

} // namespace

void TavixMusicApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShown && !m_released) {
        m_firstShown = true;
        onFirstShow();
    }
}

void TavixMusicApp::onFirstShow()
{
    // A change the store refuses later in the run is said once, as a store that cannot be
    // written at the start is.
    connect(&m_services.store(), &PreferencesStore::writeRefused, this, &TavixMusicApp::tellRefusedWrite);
    applyTheme();
    // The host's window has the theme only from now on.
    m_themeTransition->jumpTo(RootTheme::accentOf(&m_services.theme()));
    m_wiresPushedPageBars = true;
    loadNavOrder();
    Guard::run([this] { m_services.visualizer().load(); });

    m_services.buildPlayback();
    m_services.alarm()->start();
    loadCoverOverrides();
    // The song edits, their covers among them, are the active profile's.
    m_services.store().watch<QString>(PrefKeys::activeProfile, this, [this](const QString&) { loadCoverOverrides(); });
    Guard::start(m_services.desktop()->init());
    connect(m_services.desktop(), &DesktopIntegration::miniModeChanged, this, &TavixMusicApp::applyMiniMode);
    connect(m_services.desktop(), &DesktopIntegration::windowHiddenChanged, this, &TavixMusicApp::applyMiniMode);
    m_services.bridge()->listen();
    Guard::run([this] { m_services.profiles().load(); });

    connect(&m_services.accounts(), &AccountService::changed, this, &TavixMusicApp::onAccountChanged);
    QPointer<AccountService> accounts(&m_services.accounts());
    // The account listener is in place before the saved accounts load, so the account that
    // becomes active passes through the account rule.
    Guard::run([this] { m_services.sync().init(); });
    Guard::start(loadAccounts(accounts));
    Guard::run([this] { m_services.locale().load(); });

    m_keys = new RootKeyFilter(this);
    qApp->installEventFilter(m_keys);
    new FocusRing(this);
    m_shell->attachPlayer();
    m_backdrop->setPlayer(m_services.player());
    m_alerter->setPlayer(m_services.player());
    m_services.desktop()->setLabels(trayLabels());

    // Both timers die with the root: after the release nothing runs against freed services.
    QTimer::singleShot(firstRunDelayMs, this, [this] { Guard::start(runFirstRunTasks()); });
    QTimer::singleShot(updateCheckDelayMs, this, [this] {
        Guard::start(checkForUpdate(m_pageStack,
            UpdateService::defaultHooks(m_services.channel(), m_services.updateNetwork(), m_services.skippedUpdate())));
    });
}

void TavixMusicApp::tellRefusedWrite()
{
    if (m_refusalTold || m_released)
        return;
    m_refusalTold = true;
    // From the event loop: the refused write is still unwinding in its caller.
    QPointer<QWidget> stack(m_pageStack);
    QTimer::singleShot(0, this, [stack] { Guard::start(showStoreNotice(stack, StoreNoticeFacts::refusedInRun())); });
}

void TavixMusicApp::loadCoverOverrides()
{
    if (m_released)
        return;
    try {
        // The covers are found by the songs' paths: a large library is read on a worker first.
        if (!SongListReading::readyOr(m_services.settings(), this, [this] { loadCoverOverrides(); }))
            return;
        m_services.pictures().covers().setOverrides(m_services.settings().records().getCoverPathOverrides());
    } catch (...) {
        IgnoredError::note(std::current_exception(), "without its overrides the cover art shows the embedded pictures");
    }
}

QCoro::Task<> TavixMusicApp::runFirstRunTasks()
{
    if (!m_pageStack || m_released)
        co_return;
    QPointer<PageStack> stack(m_pageStack);
    PageGuard guard(m_shell);
    // What became of the saved data is said before anything asks for new choices.
    auto notice = showStoreNotice(QPointer<QWidget>(stack.data()), StoreNoticeFacts::of(m_services.settings().store()));
    co_await notice;
    if (!stack || !guard)
        co_return;
    auto onboarding = showOnboardingIfFirstRun(stack, &m_services.downloads(), m_services.settings());
    co_await onboarding;
    if (!stack || !guard)
        co_return;
    auto notes = showWhatsNewIfUpdated(
        stack, {.network = m_services.updateNetwork(), .store = &m_services.store()}, ProgramVersion::current());
    co_await notes;
}

void TavixMusicApp::onAccountChanged()
{
    const std::optional<AppUser> user = m_services.accounts().user();
    const std::optional<QString> id = m_accountRule.next(user);
    if (!id)
        return;
    // The account's profile is active before sync is attached to it.
    bool bound = false;
    Guard::run([&] {
        m_services.profiles().useForAccount(*id, user->handle());
        bound = true;
    });
    if (bound)
        m_services.sync().attach(*id);
}
