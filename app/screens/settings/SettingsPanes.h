#pragma once

#include "screens/settings/SettingsSection.h"

class QWidget;
class SettingsPane;
class SettingsHost;
struct SettingsDeps;

// The pane that shows a section's cards.
SettingsPane* makeSettingsPane(SettingsSection section, SettingsDeps& deps, SettingsHost* host, QWidget* parent);
