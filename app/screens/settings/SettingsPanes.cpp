#include "screens/settings/SettingsPanes.h"

#include "screens/settings/AboutPane.h"
#include "screens/settings/AccountPane.h"
#include "screens/settings/AppearancePane.h"
#include "screens/settings/HelpPane.h"
#include "screens/settings/LanguagePane.h"
#include "screens/settings/LibraryPane.h"
#include "screens/settings/PerformancePane.h"
#include "screens/settings/PlaybackPane.h"
#include "screens/settings/ServerPane.h"

SettingsPane* makeSettingsPane(SettingsSection section, SettingsScreen* screen, QWidget* parent)
{
    switch (section) {
    case SettingsSection::account:
        return new AccountPane(screen, parent);
    case SettingsSection::playback:
        return new PlaybackPane(screen, parent);
    case SettingsSection::appearance:
        return new AppearancePane(screen, parent);
    case SettingsSection::library:
        return new LibraryPane(screen, parent);
    case SettingsSection::performance:
        return new PerformancePane(screen, parent);
    case SettingsSection::language:
        return new LanguagePane(screen, parent);
    case SettingsSection::server:
        return new ServerPane(screen, parent);
    case SettingsSection::help:
        return new HelpPane(screen, parent);
    case SettingsSection::about:
        break;
    }
    return new AboutPane(screen, parent);
}
