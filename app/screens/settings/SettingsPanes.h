#pragma once

#include "screens/settings/SettingsSection.h"

class QWidget;
class SettingsPane;
class SettingsScreen;

// The pane that shows a section's cards.
SettingsPane* makeSettingsPane(SettingsSection section, SettingsScreen* screen, QWidget* parent);
