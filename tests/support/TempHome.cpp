/*
 * Gives each test an isolated home. pointHomeAt() redirects HOME and the XDG folders. TempHomeTest
 * opens a preferences store, a settings scope and picture caches in a temporary directory, and
 * restores the saved HOME when destroyed. A process-wide list of reset callbacks runs around every
 * test.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <vector>

#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsScope.h"

namespace tavix::test {

namespace {
std::vector<std::function<void()>>& resets()
{
    // The list is a function-local static, so it exists on the first registerReset() call,
    // whenever that happens.
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void pointHomeAt(const QString& root)
{
    const QDir dir(root);
    // Creates each folder and returns its path in the file-system encoding that qputenv takes.
    const auto make = [&](const QString& name) {
        dir.mkpath(name);
        return QFile::encodeName(dir.filePath(name));
    };
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", make(QStringLiteral(".local/share")));
    qputenv("XDG_CONFIG_HOME", make(QStringLiteral(".config")));
    qputenv("XDG_CACHE_HOME", make(QStringLiteral(".cache")));
    qputenv("XDG_STATE_HOME", make(QStringLiteral(".local/state")));
    qunsetenv("USERPROFILE");
}

void registerReset(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
}

void runResets()
{
    for (auto& reset : resets())
        reset();
}

void resetImageCacheLimit()
{
    // QPixmapCache counts in kilobytes, hence the division of the balanced budget by 1024.
    QPixmapCache::setCacheLimit(int(PerformanceService::imageCacheBytesFor(PerfQuality::balanced, 0) / 1024));
}

TempHomeTest::TempHomeTest()
    : m_home(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavix-home-XXXXXX"))),
      m_savedHome(qgetenv("HOME")), m_changes(std::make_unique<LibraryChanges>()),
      m_pictures(std::make_unique<PictureCaches>())
{
    pointHomeAt(m_home->path());
    openHomeStore();
    m_pictureScope = new PictureScope(*m_pictures, nullptr);
}

TempHomeTest::~TempHomeTest()
{
    // Teardown runs in reverse order: the picture scope goes before the caches it was made with,
    // then the store closes, and finally HOME returns to the value saved at construction.
    delete m_pictureScope;
    m_pictures.reset();
    closeHomeStore();
    pointHomeAt(QFile::decodeName(m_savedHome));
}

void TempHomeTest::SetUp()
{
    ASSERT_TRUE(m_home->isValid());
    runResets();
}

void TempHomeTest::TearDown()
{
    runResets();
}

QString TempHomeTest::homeFile(const QString& relative) const
{
    return QDir(m_home->path()).filePath(relative);
}

PreferencesStore& TempHomeTest::homeStore() const
{
    // After closeHomeStore() the store is null, so the next use opens the same default file again.
    if (!m_store)
        openHomeStore();
    return *m_store;
}

void TempHomeTest::openHomeStore() const
{
    m_store = std::make_unique<PreferencesStore>(PreferencesStore::defaultFilePath());
    m_scope = new SettingsScope(*m_store, *m_changes, nullptr);
}

void TempHomeTest::closeHomeStore()
{
    delete m_scope;
    m_scope = nullptr;
    m_store.reset();
}

} // namespace tavix::test
