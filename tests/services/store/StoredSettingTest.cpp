#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

#include "services/store/StoredSetting.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

using tavix::test::TempHomeTest;

namespace {

const SettingKey<qint64> level{QStringLiteral("test_level"), 3, {{0, 10}}};

class StoredSettingTest : public TempHomeTest {};

// A setting shows what the store holds as soon as it is made, in its range, and the default for
// a value that is absent or of another kind.
TEST_F(StoredSettingTest, ShowsTheStoredValueAsSoonAsItIsMade)
{
    struct Case {
        const char* name;
        std::function<void()> store;
        qint64 shown;
    };
    const Case cases[] = {
        {"stored", [&] { homeStore().set(level, 5); }, 5},
        {"out of range", [&] { homeStore().setInt(level.name, 99); }, 10},
        {"absent", [&] { homeStore().remove(level); }, 3},
        {"another kind", [&] { homeStore().setString(level.name, QStringLiteral("5")); }, 3},
    };
    for (const Case& c : cases) {
        c.store();
        const StoredSetting<qint64> setting(homeStore(), level);
        EXPECT_EQ(setting.value(), c.shown) << c.name;
    }
}

// The setting holds its default until shown otherwise, stores a write before it shows it, tells
// each change once and a write of the value it has not at all; a refused write leaves the value
// and the store as they were, is told, and throws.
TEST_F(StoredSettingTest, StoresBeforeItShowsAndTellsARefusal)
{
    StoredSetting<qint64> setting(homeStore(), level);
    homeStore().set(level, 5);
    QSignalSpy told(&setting.notifier(), &SettingNotifier::changed);
    EXPECT_EQ(setting.value(), 3);
    setting.load();
    EXPECT_EQ(setting.value(), 5);
    EXPECT_EQ(told.count(), 1);

    QList<qint64> seen;
    QObject::connect(&setting.notifier(), &SettingNotifier::changed, [&] { seen.append(*homeStore().find(level)); });
    setting.write(42);
    EXPECT_EQ(setting.value(), 10);
    EXPECT_EQ(seen, QList<qint64>{10}); // stored when told
    setting.write(10);
    setting.show(10);
    EXPECT_EQ(told.count(), 2);

    setting.show(7);
    EXPECT_EQ(setting.value(), 7);
    EXPECT_EQ(homeStore().find(level), 10);
    {
        const tavix::test::FullDisk full(0);
        EXPECT_THROW(setting.write(1), PreferencesError);
    }
    EXPECT_EQ(setting.value(), 7);
    EXPECT_EQ(homeStore().find(level), 10);
    EXPECT_EQ(told.count(), 4);
}

} // namespace
