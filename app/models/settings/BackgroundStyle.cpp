/*
 * Maps each backdrop style to its stored position, its member name, its text-key stem and its
 * built-in Turkish name. All of these are read from one table, indexed by the enum's underlying
 * integer. The table's rows must therefore stay in the same order as the enum's members, or a
 * style would read another style's names.
 */
#include "models/settings/BackgroundStyle.h"

namespace {

struct StyleInfo {
    const char* name;
    const char* keyStem;
    const char* turkishName;
};

// In position order.
const StyleInfo styleInfo[backgroundStyleCount] = {
    {"classic", "classic", "Klasik"},
    {"amoled", "amoled", "Saf Siyah"},
    {"gradient", "gradient", "Gradyan"},
    {"customGradient", "custom_gradient", "Özel gradyan"},
    {"image", "image", "Resim"},
    {"cover", "cover", "Şarkı kapağı"},
    {"atmosphere", "atmosphere", "Atmosfer"},
};

// No bounds check here; every enumerator's position is below backgroundStyleCount, so each one
// lands on a row of the table.
const StyleInfo& infoOf(BackgroundStyle style)
{
    return styleInfo[backgroundStylePosition(style)];
}

} // namespace

int backgroundStylePosition(BackgroundStyle style)
{
    return static_cast<int>(style);
}

std::optional<BackgroundStyle> backgroundStyleAt(qint64 position)
{
    // Example: a stored 3 gives customGradient, while 7 or -1 gives none, so an out-of-range
    // stored number never becomes a member.
    if (position < 0 || position >= backgroundStyleCount)
        return std::nullopt;
    return static_cast<BackgroundStyle>(position);
}

QString backgroundStyleName(BackgroundStyle style)
{
    return QString::fromUtf8(infoOf(style).name);
}

QString backgroundStyleText(BackgroundStyle style)
{
    return QStringLiteral("BackgroundStyle.") + backgroundStyleName(style);
}

QString backgroundStyleKeyStem(BackgroundStyle style)
{
    return QString::fromUtf8(infoOf(style).keyStem);
}

QString backgroundStyleTurkishName(BackgroundStyle style)
{
    return QString::fromUtf8(infoOf(style).turkishName);
}
