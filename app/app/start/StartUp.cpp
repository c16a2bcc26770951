/*
 * Starts the program inside a host container. The constructor makes the crash reporter at once;
 * run() builds and prepares the composition, then puts the root view in the container; launch()
 * wraps run() and shows any failure as text. The objects sit in one shared Objects, so a run still
 * waiting keeps them alive after StartUp is destroyed.
 */
#include "app/start/StartUp.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/platform/ToolkitHost.h"
#include "app/start/AppComposition.h"
#include "app/root/TavixMusicApp.h"
#include "services/accounts/AccountService.h"
#include "services/accounts/CrashReporter.h"
#include "services/common/AllocatorTuning.h"
#include "services/store/SettingsService.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/BundledFonts.h"

struct StartUp::Objects {
    // Declared first, so it goes last; its uploads ask for the token of the accounts the
    // composition holds once it exists.
    std::unique_ptr<CrashReporter> crashReporter;
    // A QPointer, so after the composition and its AccountService are destroyed the token lookup
    // sees null and returns nullopt.
    QPointer<AccountService> accounts;
    std::unique_ptr<AppComposition> composition;
};

namespace {

QVBoxLayout* containerLayout(QWidget* container)
{
    // An existing vertical layout is reused; otherwise a new one with no margins or spacing is
    // created on the container.
    if (auto* layout = qobject_cast<QVBoxLayout*>(container->layout()))
        return layout;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

StartUp::StartUp(WindowChannel& channel, PreferencesStore& store, LibraryChanges& changes)
    : m_channel(channel), m_store(store), m_changes(changes), m_objects(std::make_shared<Objects>())
{
    Objects* held = m_objects.get();
    // The lambda holds a raw pointer to Objects; it lives inside Objects' own crash reporter, so
    // it cannot outlive what it points to.
    held->crashReporter = std::make_unique<CrashReporter>(
        store, [held] { return held->accounts ? held->accounts->token() : std::nullopt; });
}

StartUp::~StartUp()
{
    // Only the composition goes here; the crash reporter lasts until the last shared copy of
    // Objects is released.
    release();
}

CrashReporter* StartUp::crashReporter() const
{
    return m_objects->crashReporter.get();
}

AppComposition* StartUp::composition() const
{
    return m_objects->composition.get();
}

ThemeController* StartUp::theme() const
{
    // These accessors return null until run() has handed the composition to Objects.
    return composition() ? &composition()->theme() : nullptr;
}

SongAudioHandler* StartUp::handler() const
{
    return composition() ? &composition()->handler() : nullptr;
}

EqualizerService* StartUp::equalizer() const
{
    return composition() ? &composition()->equalizer() : nullptr;
}

const AudioEngine* StartUp::engine() const
{
    return composition() ? composition()->engine() : nullptr;
}

PerformanceService* StartUp::performance() const
{
    return composition() ? &composition()->performance() : nullptr;
}

void StartUp::release()
{
    m_objects->composition.reset();
}

QCoro::Task<> StartUp::run(QPointer<QWidget> container)
{
    // Taken before the first wait: the session may end, and this object with it, meanwhile.
    const std::shared_ptr<Objects> shared = m_objects;
    Objects& held = *shared;
    const SettingsService settings(m_store, m_changes);
    // The toolkit is the host's QApplication: nothing to bind.
    held.crashReporter->start();
    AllocatorTuning::apply();
    // Before the first text is drawn.
    BundledFonts::load();

    // The body's own until the root view shows it: a session that ends meanwhile drops it here.
    auto composition = std::make_unique<AppComposition>(m_channel, settings, *held.crashReporter);
    held.accounts = &composition->accounts();
    auto preparing = composition->prepare();
    co_await preparing;

    // If the container was destroyed during prepare(), the local unique_ptr destroys the
    // composition on return.
    if (!container)
        co_return;
    // Stored only once the container still exists, so a non-null composition() means a root view
    // is being built over it.
    held.composition = std::move(composition);
    auto* root = new TavixMusicApp(*held.composition, container);
    containerLayout(container)->addWidget(root);
    root->show();
}

QCoro::Task<> StartUp::launch(QPointer<QWidget> container)
{
    QString failure;
    try {
        auto body = run(container);
        co_await body;
        if (container)
            ToolkitHost::rootViewFilled(container);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        showFailure(container, failure);
        if (container)
            ToolkitHost::rootViewFilled(container);
    }
    // Rethrown as runtime_error with the same message after the failure is shown. Exceptions not
    // derived from std::exception skip showFailure and propagate unchanged.
    throw std::runtime_error(failure.toStdString());
}

void StartUp::showFailure(QWidget* container, const QString& message)
{
    // No text is shown when the container is gone or a root view is already in it.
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
