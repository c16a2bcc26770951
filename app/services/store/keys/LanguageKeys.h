#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// The interface language.
namespace PrefKeys {

inline const SettingKey<QString> appLanguage{QStringLiteral("app_language"), QStringLiteral("en")};
// The older form of the choice (false meant Turkish); only read.
inline const SettingKey<bool> appLanguageEnglish{QStringLiteral("app_language_english"), true};

} // namespace PrefKeys
