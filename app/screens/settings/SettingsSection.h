#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The sections of the settings page, in menu order. Their names are what the command palette
// sends through the root's section holder.
enum class SettingsSection { account, playback, appearance, library, performance, language, server, help, about };

struct SettingsSectionMeta {
    QString name;
    QString titleKey;
    QString subtitleKey;
    QString icon;
    QRgb color;
};

const QList<SettingsSection>& allSettingsSections();
const SettingsSectionMeta& settingsSectionMeta(SettingsSection section);
std::optional<SettingsSection> settingsSectionNamed(const QString& name);
