#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "services/locale/Texts.h"

class QWidget;
class SettingsHost;
class SettingsPane;
struct SettingsDeps;

// The sections of the settings page. Their names are what the command palette sends through the
// root's section holder.
enum class SettingsSection { account, playback, appearance, library, performance, language, server, help, about };

struct SettingsSectionMeta {
    QString name;
    TextKey titleKey;
    TextKey subtitleKey;
    QString icon;
    QRgb color;
};

// One section of the settings page.
struct SettingsSectionEntry {
    using MakePane = SettingsPane* (*)(SettingsDeps& deps, SettingsHost* host, QWidget* parent);

    SettingsSection id;
    SettingsSectionMeta meta;
    // Its place among the sections in the command palette, which lists language before
    // performance.
    int paletteRank;
    // The pane that shows the section's cards.
    MakePane makePane;
};

// Every section, in menu order.
const QList<SettingsSectionEntry>& settingsSectionTable();
const SettingsSectionEntry& settingsSectionEntry(SettingsSection section);
// The sections in menu order.
const QList<SettingsSection>& allSettingsSections();
QList<SettingsSection> settingsSectionsInPaletteOrder();
const SettingsSectionMeta& settingsSectionMeta(SettingsSection section);
std::optional<SettingsSection> settingsSectionNamed(const QString& name);
