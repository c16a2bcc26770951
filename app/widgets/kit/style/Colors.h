#pragma once

#include <QColor>

// The colours the style headers share, named by what they are; a style header names each by
// the part it paints.
namespace Colors {

inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb white70 = 0xB3FFFFFF;
inline constexpr QRgb white12 = 0x1FFFFFFF;
inline constexpr QRgb white10 = 0x1AFFFFFF;
inline constexpr QRgb white8 = 0x14FFFFFF;
inline constexpr QRgb black54 = 0x8A000000;
inline constexpr QRgb nearBlack = 0xFF0A0A0A;
inline constexpr QRgb surface = 0xFF1E1E1E;
inline constexpr QRgb grey = 0xFF9E9E9E;
inline constexpr QRgb darkGrey = 0xFF757575;
inline constexpr QRgb red = 0xFFEF5350;

// The see-through panels over the backdrop, by theme: AMOLED, classic, the others.
inline constexpr QRgb glassAmoled = 0xCC0C0C0C;
inline constexpr QRgb glassClassic = 0xB31C1C1C;
inline constexpr QRgb glassOther = 0x8C161616;

} // namespace Colors
