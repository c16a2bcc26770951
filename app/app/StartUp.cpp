#include "app/StartUp.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/AppServices.h"
#include "app/TavixMusicApp.h"
#include "services/common/AllocatorTuning.h"
#include "services/accounts/AccountService.h"
#include "services/accounts/CrashReporter.h"
#include "services/desktop/PerformanceService.h"
#include "services/engine/AudioEngine.h"
#include "services/media/PictureCaches.h"
#include "services/library/MusicFolderService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/SettingsService.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/BundledFonts.h"

struct StartUp::Objects {
    // Declared first, so it goes last; its uploads ask for the token of the accounts the root
    // view's services hold once they exist.
    std::unique_ptr<CrashReporter> crashReporter;
    QPointer<AccountService> accounts;
    // Before the performance settings, which size it, and every view, which draws from it.
    std::unique_ptr<PictureCaches> pictures;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<EqualizerService> equalizer;
    std::unique_ptr<PerformanceService> performance;
};

namespace {

QVBoxLayout* containerLayout(QWidget* container)
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(container->layout()))
        return layout;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QCoro::Task<> migrateLegacyFolders(MusicFolderService& downloads)
{
    // A failed migration never stops the start-up.
    try {
        auto migrating = downloads.migrateLibrary();
        co_await migrating;
    } catch (...) {}
}

} // namespace

StartUp::StartUp(WindowChannel& channel, PreferencesStore& store, LibraryChanges& changes)
    : m_channel(channel), m_store(store), m_changes(changes), m_objects(std::make_shared<Objects>())
{
    Objects* held = m_objects.get();
    held->crashReporter = std::make_unique<CrashReporter>(
        store, [held] { return held->accounts ? held->accounts->token() : std::nullopt; });
}

StartUp::~StartUp()
{
    release();
}

CrashReporter* StartUp::crashReporter() const
{
    return m_objects->crashReporter.get();
}

ThemeController* StartUp::theme() const
{
    return m_objects->theme.get();
}

SongAudioHandler* StartUp::handler() const
{
    return m_objects->handler.get();
}

EqualizerService* StartUp::equalizer() const
{
    return m_objects->equalizer.get();
}

const AudioEngine* StartUp::engine() const
{
    return m_objects->engine.get();
}

PerformanceService* StartUp::performance() const
{
    return m_objects->performance.get();
}

void StartUp::release()
{
    Objects& held = *m_objects;
    held.handler.reset();
    held.equalizer.reset();
    held.theme.reset();
    held.performance.reset();
    held.engine.reset();
    held.pictures.reset();
}

QCoro::Task<> StartUp::run(QPointer<QWidget> container)
{
    // Taken before the first wait: the session may end, and this object with it, meanwhile.
    const std::shared_ptr<Objects> shared = m_objects;
    Objects& held = *shared;
    WindowChannel& channel = m_channel;
    const SettingsService settings(m_store, m_changes);
    // The toolkit is the host's QApplication: nothing to bind.
    held.crashReporter->start();
    AllocatorTuning::apply();
    // Before the first text is drawn.
    BundledFonts::load();

    held.pictures = std::make_unique<PictureCaches>();
    held.performance = std::make_unique<PerformanceService>(channel, settings.store(), held.pictures->covers());
    held.performance->load();
    held.engine = std::make_unique<AudioEngine>(AudioEngine::bufferSizeForRam(held.performance->ramMb()));

    // The equalizer takes the player before anything is loaded into it.
    held.equalizer = std::make_unique<EqualizerService>(settings.store());
    auto equalizing = held.equalizer->init();
    co_await equalizing;
    held.handler = std::make_unique<SongAudioHandler>(held.engine->createPlayer());
    held.equalizer->attachPlayer(held.handler->player());

    held.theme = std::make_unique<ThemeController>(settings.store());
    held.theme->load();

    // Building the services reads nothing yet: the migration runs through the music folder's
    // owner before any page looks at the library.
    auto services = std::make_unique<AppServices>(settings, channel, *held.pictures, held.theme.get(),
        held.handler.get(), held.equalizer.get(), held.performance.get(), held.crashReporter.get());
    held.accounts = services->accounts();
    auto migrating = migrateLegacyFolders(*services->downloads());
    co_await migrating;

    if (!container)
        co_return;
    auto* root = new TavixMusicApp(std::move(services), container);
    containerLayout(container)->addWidget(root);
    root->show();
}

QCoro::Task<> StartUp::launch(QPointer<QWidget> container)
{
    QString failure;
    try {
        auto body = run(container);
        co_await body;
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        showFailure(container, failure);
    }
    throw std::runtime_error(failure.toStdString());
}

void StartUp::showFailure(QWidget* container, const QString& message)
{
    if (!container || container->findChild<TavixMusicApp*>())
        return;
    auto* label = new QLabel(container);
    PlainText::set(label, QStringLiteral("Tavix Music\n\n") + message);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); font-size: 14px;"));
    containerLayout(container)->addWidget(label);
    label->show();
}
