/*
 * Holds one static table that binds each settings section to its name, title and subtitle text
 * keys, icon, colour, command-palette rank and pane factory, and answers every lookup from it. The
 * table is built on first use and lives for the rest of the program. Menu order is the table's row
 * order, while palette order comes from sorting a copy by rank. Lookups by id return the row or
 * its metadata, and lookups by name return an optional id.
 */
#include "screens/settings/SettingsSection.h"

#include <algorithm>

#include "screens/settings/panes/AboutPane.h"
#include "screens/settings/panes/AccountPane.h"
#include "screens/settings/panes/AppearancePane.h"
#include "screens/settings/panes/HelpPane.h"
#include "screens/settings/panes/LanguagePane.h"
#include "screens/settings/panes/LibraryPane.h"
#include "screens/settings/panes/PerformancePane.h"
#include "screens/settings/panes/PlaybackPane.h"
#include "screens/settings/panes/ServerPane.h"
#include "widgets/kit/style/Icons.h"

namespace {

// Instantiated once per pane type so each row can hold a plain function pointer of the MakePane
// type; the new pane gets the given widget as its Qt parent.
template <typename Pane>
SettingsPane* makePane(SettingsDeps& deps, SettingsHost* host, QWidget* parent)
{
    return new Pane(deps, host, parent);
}

// Packs a row's metadata; the name literal is read as Latin-1 when it becomes a QString.
SettingsSectionMeta meta(const char* name, TextKey title, TextKey subtitle, const QString& icon, QRgb color)
{
    return {QLatin1String(name), title, subtitle, icon, color};
}

} // namespace

const QList<SettingsSectionEntry>& settingsSectionTable()
{
    using S = SettingsSection;
    // Row order is the menu order. Ranks are unique, and performance (rank 5) comes before
    // language (rank 4) in the rows, which is the only place where menu and palette order differ.
    static const QList<SettingsSectionEntry> table{
        {S::account, meta("account", Texts::set_account, Texts::set_account_sub, Icons::person, 0xFF8B5CF6), 0,
            makePane<AccountPane>},
        {S::playback, meta("playback", Texts::set_playback, Texts::set_playback_sub, Icons::equalizer, 0xFF22C55E), 1,
            makePane<PlaybackPane>},
        {S::appearance,
            meta("appearance", Texts::set_appearance, Texts::set_appearance_sub, Icons::palette, 0xFFEC4899), 2,
            makePane<AppearancePane>},
        {S::library, meta("library", Texts::set_library, Texts::set_library_sub, Icons::libraryMusic, 0xFF0EA5E9), 3,
            makePane<LibraryPane>},
        {S::performance,
            meta("performance", Texts::set_performance, Texts::set_performance_sub, Icons::speed, 0xFFF97316), 5,
            makePane<PerformancePane>},
        {S::language, meta("language", Texts::set_language, Texts::set_language_sub, Icons::translate, 0xFFF59E0B), 4,
            makePane<LanguagePane>},
        {S::server, meta("server", Texts::set_server, Texts::set_server_sub, Icons::dns, 0xFF64748B), 6,
            makePane<ServerPane>},
        {S::help, meta("help", Texts::set_help, Texts::set_help_sub, Icons::supportAgent, 0xFFEF4444), 7,
            makePane<HelpPane>},
        {S::about, meta("about", Texts::set_about, Texts::set_about_sub, Icons::info, 0xFF14B8A6), 8,
            makePane<AboutPane>},
    };
    return table;
}

const SettingsSectionEntry& settingsSectionEntry(SettingsSection section)
{
    const QList<SettingsSectionEntry>& table = settingsSectionTable();
    // Linear search by id. A miss trips the assertion in debug builds and otherwise falls back to
    // the first row, so callers always get a reference into the static table.
    const auto found = std::find_if(
        table.cbegin(), table.cend(), [section](const SettingsSectionEntry& entry) { return entry.id == section; });
    Q_ASSERT(found != table.cend());
    return found != table.cend() ? *found : table.front();
}

const QList<SettingsSection>& allSettingsSections()
{
    // Computed once, on the first call, from the table rows in order; later calls return the same
    // list.
    static const QList<SettingsSection> sections = [] {
        QList<SettingsSection> ids;
        for (const SettingsSectionEntry& entry : settingsSectionTable())
            ids.append(entry.id);
        return ids;
    }();
    return sections;
}

QList<SettingsSection> settingsSectionsInPaletteOrder()
{
    QList<SettingsSectionEntry> entries = settingsSectionTable();
    // Sorts a fresh copy on every call, and stable_sort would keep menu order for equal ranks.
    // With the ranks above the result is account, playback, appearance, library, language,
    // performance, server, help, about.
    std::stable_sort(entries.begin(), entries.end(),
        [](const SettingsSectionEntry& a, const SettingsSectionEntry& b) { return a.paletteRank < b.paletteRank; });
    QList<SettingsSection> ids;
    for (const SettingsSectionEntry& entry : entries)
        ids.append(entry.id);
    return ids;
}

const SettingsSectionMeta& settingsSectionMeta(SettingsSection section)
{
    return settingsSectionEntry(section).meta;
}

std::optional<SettingsSection> settingsSectionNamed(const QString& name)
{
    // Exact, case-sensitive match against each row's name; an unknown name yields nullopt rather
    // than a default section.
    for (const SettingsSectionEntry& entry : settingsSectionTable()) {
        if (entry.meta.name == name)
            return entry.id;
    }
    return std::nullopt;
}
