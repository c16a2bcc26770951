#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <vector>

#include "services/store/PreferencesStore.h"
#include "services/store/SettingsScope.h"

namespace tavix::test {

namespace {
std::vector<std::function<void()>>& resets()
{
    static std::vector<std::function<void()>> list;
    return list;
}

// Publishes the test's settings to views made without a root view, as the root view does.
SettingsScope* homeScope = nullptr;
} // namespace

void pointHomeAt(const QString& root)
{
    const QDir dir(root);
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
    PreferencesStore::resetShared();
    for (auto& reset : resets())
        reset();
}

void TempHomeTest::SetUp()
{
    m_savedHome = qgetenv("HOME");
    m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavix-home-XXXXXX"));
    ASSERT_TRUE(m_home->isValid());
    runResets();
    pointHomeAt(m_home->path());
    homeScope = new SettingsScope(homeStore(), homeChanges(), nullptr);
}

void TempHomeTest::TearDown()
{
    delete homeScope;
    homeScope = nullptr;
    runResets();
    pointHomeAt(QFile::decodeName(m_savedHome));
    m_home.reset();
}

QString TempHomeTest::homeFile(const QString& relative) const
{
    return QDir(m_home->path()).filePath(relative);
}

} // namespace tavix::test
