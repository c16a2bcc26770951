#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavix::host {

// Window sizes and places, in physical pixels unless said otherwise.

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t right() const { return x + width; }
    int32_t bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

inline constexpr Size kDefaultWindowSize{1280, 720}; // at 96 DPI
inline constexpr int32_t kWindowOrigin = 10;         // at 96 DPI
inline constexpr Size kMinimumWindowSize{900, 600};
inline constexpr Size kMiniModeSize{380, 112};       // at 96 DPI
inline constexpr Size kMiniModeMinimumSize{300, 96}; // at 96 DPI
inline constexpr int32_t kMiniModeMargin = 16;       // at 96 DPI
inline constexpr int32_t kResizeBorder = 12;         // at every DPI
inline constexpr int32_t kBaseDpi = 96;

// a × b / c rounded to the nearest integer (halves away from zero), as Win32's MulDiv;
// -1 when c is 0 or the result does not fit 32 bits.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// The window-state file: "W H" (the outer size). Only the first 63 bytes count; the first two
// integers are read, and the pair is used only when W ≥ 900 and H ≥ 600.
std::optional<Size> parseWindowState(std::string_view content);
// "W H", or "" when either number is 0 or less (nothing is written then).
std::string formatWindowState(Size size);

// 1280 × 720 times the scale (DPI / 96), truncated.
Size defaultWindowSize(double scale);
// Limits a size to the work area without going below min(work, 900 × 600).
Size clampToWorkArea(Size size, Size workArea);
// The smallest size the user may drag the window to.
Size minimumTrackingSize(Size workArea);
// The opening size: the remembered one (when valid) or the default, clamped to the work area
// when it is known.
Size openingSize(std::optional<Size> remembered, double scale, std::optional<Size> workArea);

// Where a window of `size` opens: at `origin` (already scaled) when it fits the work area there,
// else moved back inside it (to its top-left edge where the window is larger than the area), so
// that its right and bottom resize zones are on the screen.
Point openingPlace(Point origin, Size size, Rect workArea);

// Hit-test codes of the resize border (Win32's HTLEFT … HTBOTTOMRIGHT) and the client area.
enum HitTest : int32_t {
    HitClient = 1,
    HitLeft = 10,
    HitRight = 11,
    HitTop = 12,
    HitTopLeft = 13,
    HitTopRight = 14,
    HitBottom = 15,
    HitBottomLeft = 16,
    HitBottomRight = 17,
};

bool isResizeEdge(int32_t code);
// The code for a point (x, y) relative to the window's top-left, for an outer size W × H.
int32_t hitTest(int32_t x, int32_t y, Size windowSize, int32_t border = kResizeBorder);

struct ResizeEdges {
    bool left = false, right = false, top = false, bottom = false;
    bool operator==(const ResizeEdges&) const = default;
};
ResizeEdges resizeEdgesFor(int32_t code);

// The mini window: 380 × 112 scaled by dpi / 96, at the bottom-right of the work area with a
// margin of 16 scaled.
Rect miniModeRect(Rect workArea, int32_t dpi);
Size miniModeMinimumSize(int32_t dpi);

} // namespace tavix::host
