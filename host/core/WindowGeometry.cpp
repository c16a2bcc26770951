/*
 * Pure window-geometry helpers with no shared state. They scale 96-DPI constants through `mulDiv`,
 * read and write the saved "W H" size, and pick the opening size and place. They also map hit-test
 * codes to resize edges and lay out the mini window. `openingSize` runs either the remembered size
 * or the default through `clampToWorkArea`, which uses `minimumTrackingSize` as its floor.
 * `miniModeRect` and `miniModeMinimumSize` scale by dpi / 96.
 */
#include "host/core/WindowGeometry.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace tavix::host {

int32_t mulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // Two 32-bit factors always fit in 64 bits. Adding half the divisor to the absolute product
    // rounds halves away from zero: mulDiv(5, 1, 2) gives (5 + 1) / 2 = 3, and mulDiv(-5, 1, 2)
    // gives -3.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t absC = c < 0 ? -static_cast<int64_t>(c) : c;
    const bool negative = (product < 0) != (c < 0);
    const int64_t absProduct = product < 0 ? -product : product;
    int64_t q = (absProduct + absC / 2) / absC;
    if (negative)
        q = -q;
    // A quotient outside 32 bits returns -1, just as a zero divisor does; for example,
    // mulDiv(INT32_MAX, 2, 1) gives -1.
    if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(q);
}

namespace {

// One "%d": leading white space, an optional sign, digits; an overflow fails.
bool readInt(std::string_view text, size_t& at, int32_t& out)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const size_t start = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        // The digits stop being read once the value passes 2^31, which keeps the 64-bit
        // accumulator from overflowing on long digit runs. The bound is max + 1, so "-2147483648"
        // still reads.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return false;
        ++at;
    }
    // A lone sign, or no digits at all, fails.
    if (at == start)
        return false;
    value = negative ? -value : value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

} // namespace

std::optional<Size> parseWindowState(std::string_view content)
{
    // The text is cut to 63 bytes and then at the first NUL; when there is no NUL, find gives npos
    // and substr keeps everything.
    content = content.substr(0, std::min<size_t>(content.size(), 63));
    content = content.substr(0, content.find('\0'));
    size_t at = 0;
    Size size;
    // The second read continues where the first stopped, and any trailing text is ignored. "1000
    // 700x" gives 1000 × 700, while "800 700" is rejected for being under 900 wide.
    if (!readInt(content, at, size.width) || !readInt(content, at, size.height))
        return std::nullopt;
    if (size.width < kMinimumWindowSize.width || size.height < kMinimumWindowSize.height)
        return std::nullopt;
    return size;
}

std::string formatWindowState(Size size)
{
    if (size.width <= 0 || size.height <= 0)
        return {};
    return std::to_string(size.width) + " " + std::to_string(size.height);
}

Size defaultWindowSize(double scale)
{
    // The product is truncated: a scale of 1.25 gives 1600 × 900, and 1.5 gives 1920 × 1080.
    return Size{static_cast<int32_t>(kDefaultWindowSize.width * scale),
        static_cast<int32_t>(kDefaultWindowSize.height * scale)};
}

Size clampToWorkArea(Size size, Size workArea)
{
    const Size floor = minimumTrackingSize(workArea);
    // The floor is never larger than the work area, so the result always fits it. On a 1366 × 728
    // area, 1600 × 900 becomes 1366 × 728 and 500 × 400 becomes 900 × 600.
    return Size{std::max(std::min(size.width, workArea.width), floor.width),
        std::max(std::min(size.height, workArea.height), floor.height)};
}

Size minimumTrackingSize(Size workArea)
{
    return Size{
        std::min(workArea.width, kMinimumWindowSize.width), std::min(workArea.height, kMinimumWindowSize.height)};
}

Size openingSize(std::optional<Size> remembered, double scale, std::optional<Size> workArea)
{
    Size size = remembered.value_or(defaultWindowSize(scale));
    if (workArea)
        size = clampToWorkArea(size, *workArea);
    return size;
}

Point openingPlace(Point origin, Size size, Rect workArea)
{
    const auto inside = [](int32_t at, int32_t length, int32_t start, int32_t areaLength) {
        // The min pulls the far edge back inside the area, then the max keeps the near edge
        // inside, and it wins when the window is the larger. On an area 1920 wide at x 0, a
        // 1600-wide window at 500 moves to 320.
        return std::max(start, std::min(at, start + areaLength - length));
    };
    return Point{inside(origin.x, size.width, workArea.x, workArea.width),
        inside(origin.y, size.height, workArea.y, workArea.height)};
}

bool isResizeEdge(int32_t code)
{
    return code >= HitLeft && code <= HitBottomRight;
}

int32_t hitTest(int32_t x, int32_t y, Size windowSize, int32_t border)
{
    // Corners are tested before sides, so they take precedence. When the window is narrower than
    // two borders, both left and right hold and the left corner or left side wins.
    const bool top = y < border;
    const bool bottom = y >= windowSize.height - border;
    const bool left = x < border;
    const bool right = x >= windowSize.width - border;
    if (top && left)
        return HitTopLeft;
    if (top && right)
        return HitTopRight;
    if (bottom && left)
        return HitBottomLeft;
    if (bottom && right)
        return HitBottomRight;
    if (top)
        return HitTop;
    if (bottom)
        return HitBottom;
    if (left)
        return HitLeft;
    if (right)
        return HitRight;
    return HitClient;
}

ResizeEdges resizeEdgesFor(int32_t code)
{
    ResizeEdges e;
    e.left = code == HitLeft || code == HitTopLeft || code == HitBottomLeft;
    e.right = code == HitRight || code == HitTopRight || code == HitBottomRight;
    e.top = code == HitTop || code == HitTopLeft || code == HitTopRight;
    e.bottom = code == HitBottom || code == HitBottomLeft || code == HitBottomRight;
    return e;
}

Rect miniModeRect(Rect workArea, int32_t dpi)
{
    const int32_t w = mulDiv(kMiniModeSize.width, dpi, kBaseDpi);
    const int32_t h = mulDiv(kMiniModeSize.height, dpi, kBaseDpi);
    const int32_t m = mulDiv(kMiniModeMargin, dpi, kBaseDpi);
    // The rect is anchored at the bottom-right corner, inset by the margin. At 144 DPI it is 570 ×
    // 168, with a margin of 24.
    return Rect{workArea.right() - m - w, workArea.bottom() - m - h, w, h};
}

Size miniModeMinimumSize(int32_t dpi)
{
    return Size{mulDiv(kMiniModeMinimumSize.width, dpi, kBaseDpi), mulDiv(kMiniModeMinimumSize.height, dpi, kBaseDpi)};
}

} // namespace tavix::host
