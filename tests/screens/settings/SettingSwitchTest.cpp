#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "services/store/StoredSetting.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/SettingsParts.h"

using tavix::test::TempHomeTest;

namespace {

const SettingKey<bool> shown{QStringLiteral("test_shown"), true};

class SettingSwitchTest : public TempHomeTest {};

// A switch bound to a setting shows it, hands a toggle to the owner and follows every change of
// the setting without a write of its own; when the store refuses the owner's write, it goes back.
TEST_F(SettingSwitchTest, ShowsFollowsAndGoesBackWhenTheStoreRefuses)
{
    QWidget parent;
    StoredSetting<bool> setting(homeStore(), shown);
    setting.load();
    QList<bool> asked;
    const SettingsParts::SwitchRow row = SettingsParts::settingSwitchRow(
        &setting, QStringLiteral("Shown"),
        [&](bool on) {
            asked.append(on);
            setting.write(on);
        },
        &parent);
    EXPECT_TRUE(row.toggle->isChecked());
    EXPECT_FALSE(homeStore().find(shown).has_value());

    row.toggle->setChecked(false);
    EXPECT_EQ(homeStore().find(shown), false);

    setting.show(true);
    EXPECT_TRUE(row.toggle->isChecked());
    setting.write(false);
    EXPECT_FALSE(row.toggle->isChecked());
    EXPECT_EQ(asked, QList<bool>{false});

    {
        const tavix::test::FullDisk full(0);
        row.toggle->setChecked(true);
    }
    EXPECT_EQ(asked, (QList<bool>{false, true}));
    EXPECT_FALSE(row.toggle->isChecked());
    EXPECT_FALSE(setting.value());
    EXPECT_EQ(homeStore().find(shown), false);

    // Without a setting the switch shows off.
    EXPECT_FALSE(SettingsParts::settingSwitchRow(nullptr, QStringLiteral("None"), {}, &parent).toggle->isChecked());
}

// A card for a setting its owner only reads writes the setting on a toggle, goes back when the
// store refuses, and writes nothing once the setting is gone.
TEST_F(SettingSwitchTest, ACardWritesTheSettingItself)
{
    QWidget parent;
    auto setting = std::make_unique<StoredSetting<bool>>(homeStore(), shown);
    const SettingsParts::SwitchCard card =
        SettingsParts::switchCard(QString(), QStringLiteral("Title"), setting.get(), QStringLiteral("Shown"), &parent);
    EXPECT_TRUE(card.toggle->isChecked());

    card.toggle->setChecked(false);
    EXPECT_FALSE(setting->value());
    EXPECT_EQ(homeStore().find(shown), false);
    {
        const tavix::test::FullDisk full(0);
        card.toggle->setChecked(true);
    }
    EXPECT_FALSE(card.toggle->isChecked());
    EXPECT_EQ(homeStore().find(shown), false);

    setting.reset();
    card.toggle->setChecked(true);
    EXPECT_EQ(homeStore().find(shown), false);
}

} // namespace
