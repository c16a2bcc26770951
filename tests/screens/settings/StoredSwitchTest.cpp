#include <QWidget>
#include <gtest/gtest.h>

#include "services/store/PreferencesStore.h"
#include "support/TempHome.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/SettingsParts.h"

using tavix::test::TempHomeTest;

namespace {

const SettingKey<bool> shown{QStringLiteral("test_shown"), true};

class StoredSwitchTest : public TempHomeTest {};

// A switch bound to a stored setting needs no owner in between: it shows the setting, writes
// it, and follows whoever else writes it without writing again.
TEST_F(StoredSwitchTest, ShowsWritesAndFollowsTheSetting)
{
    QWidget parent;
    PreferencesStore& store = homeStore();
    const SettingsParts::SwitchRow row = SettingsParts::storedSwitchRow(store, shown, QStringLiteral("Shown"), &parent);
    EXPECT_TRUE(row.toggle->isChecked());
    EXPECT_FALSE(store.find(shown).has_value());

    row.toggle->setChecked(false);
    EXPECT_EQ(store.find(shown), false);

    int writes = 0;
    QObject::connect(&store, &PreferencesStore::keyChanged, [&](const QString& key) { writes += key == shown.name; });
    store.set(shown, true);
    EXPECT_TRUE(row.toggle->isChecked());
    store.remove(shown.name);
    EXPECT_TRUE(row.toggle->isChecked());
    store.setBool(shown.name, false);
    EXPECT_FALSE(row.toggle->isChecked());
    EXPECT_EQ(writes, 3); // the switch followed each without a write of its own
}

} // namespace
