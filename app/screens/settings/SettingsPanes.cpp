/*
 * Creates a section's pane through the factory held by that section's entry.
 */
#include "screens/settings/SettingsPanes.h"

SettingsPane* makeSettingsPane(SettingsSection section, SettingsDeps& deps, SettingsHost* host, QWidget* parent)
{
    return settingsSectionEntry(section).makePane(deps, host, parent);
}
