#include "screens/settings/SettingsPanes.h"

#include "screens/settings/panes/AboutPane.h"
#include "screens/settings/panes/AccountPane.h"
#include "screens/settings/panes/AppearancePane.h"
#include "screens/settings/panes/HelpPane.h"
#include "screens/settings/panes/LanguagePane.h"
#include "screens/settings/panes/LibraryPane.h"
#include "screens/settings/panes/PerformancePane.h"
#include "screens/settings/panes/PlaybackPane.h"
#include "screens/settings/panes/ServerPane.h"

SettingsPane* makeSettingsPane(SettingsSection section, SettingsScreen* screen, QWidget* parent)
{
    switch (section) {
    case SettingsSection::account: return new AccountPane(screen, parent);
    case SettingsSection::playback: return new PlaybackPane(screen, parent);
    case SettingsSection::appearance: return new AppearancePane(screen, parent);
    case SettingsSection::library: return new LibraryPane(screen, parent);
    case SettingsSection::performance: return new PerformancePane(screen, parent);
    case SettingsSection::language: return new LanguagePane(screen, parent);
    case SettingsSection::server: return new ServerPane(screen, parent);
    case SettingsSection::help: return new HelpPane(screen, parent);
    case SettingsSection::about: break;
    }
    return new AboutPane(screen, parent);
}
