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

SettingsPane* makeSettingsPane(SettingsSection section, SettingsDeps& deps, SettingsHost* host, QWidget* parent)
{
    switch (section) {
    case SettingsSection::account: return new AccountPane(deps, host, parent);
    case SettingsSection::playback: return new PlaybackPane(deps, host, parent);
    case SettingsSection::appearance: return new AppearancePane(deps, host, parent);
    case SettingsSection::library: return new LibraryPane(deps, host, parent);
    case SettingsSection::performance: return new PerformancePane(deps, host, parent);
    case SettingsSection::language: return new LanguagePane(deps, host, parent);
    case SettingsSection::server: return new ServerPane(deps, host, parent);
    case SettingsSection::help: return new HelpPane(deps, host, parent);
    case SettingsSection::about: break;
    }
    return new AboutPane(deps, host, parent);
}
