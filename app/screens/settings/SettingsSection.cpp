#include "screens/settings/SettingsSection.h"

#include <QHash>

#include "widgets/kit/style/Icons.h"

const QList<SettingsSection>& allSettingsSections()
{
    static const QList<SettingsSection> sections{SettingsSection::account, SettingsSection::playback,
        SettingsSection::appearance, SettingsSection::library, SettingsSection::performance, SettingsSection::language,
        SettingsSection::server, SettingsSection::help, SettingsSection::about};
    return sections;
}

const SettingsSectionMeta& settingsSectionMeta(SettingsSection section)
{
    static const QList<SettingsSectionMeta> metas{
        {QStringLiteral("account"), QStringLiteral("set_account"), QStringLiteral("set_account_sub"), Icons::person,
            0xFF8B5CF6},
        {QStringLiteral("playback"), QStringLiteral("set_playback"), QStringLiteral("set_playback_sub"),
            Icons::equalizer, 0xFF22C55E},
        {QStringLiteral("appearance"), QStringLiteral("set_appearance"), QStringLiteral("set_appearance_sub"),
            Icons::palette, 0xFFEC4899},
        {QStringLiteral("library"), QStringLiteral("set_library"), QStringLiteral("set_library_sub"),
            Icons::libraryMusic, 0xFF0EA5E9},
        {QStringLiteral("performance"), QStringLiteral("set_performance"), QStringLiteral("set_performance_sub"),
            Icons::speed, 0xFFF97316},
        {QStringLiteral("language"), QStringLiteral("set_language"), QStringLiteral("set_language_sub"),
            Icons::translate, 0xFFF59E0B},
        {QStringLiteral("server"), QStringLiteral("set_server"), QStringLiteral("set_server_sub"), Icons::dns,
            0xFF64748B},
        {QStringLiteral("help"), QStringLiteral("set_help"), QStringLiteral("set_help_sub"), Icons::supportAgent,
            0xFFEF4444},
        {QStringLiteral("about"), QStringLiteral("set_about"), QStringLiteral("set_about_sub"), Icons::info,
            0xFF14B8A6},
    };
    return metas[int(section)];
}

std::optional<SettingsSection> settingsSectionNamed(const QString& name)
{
    for (SettingsSection section : allSettingsSections()) {
        if (settingsSectionMeta(section).name == name)
            return section;
    }
    return std::nullopt;
}
