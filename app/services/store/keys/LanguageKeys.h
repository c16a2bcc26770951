#pragma once

#include <QString>

// The interface language.
namespace PrefKeys {

inline const QString appLanguage = QStringLiteral("app_language");
inline const QString appLanguageDefault = QStringLiteral("en");
// The older form of the choice (false meant Turkish); only read.
inline const QString appLanguageEnglish = QStringLiteral("app_language_english");
inline constexpr bool appLanguageEnglishDefault = true;

} // namespace PrefKeys
