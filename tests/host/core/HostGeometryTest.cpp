/*
 * Checks the pure geometry helpers the host uses for its window: reading and writing the saved
 * size, choosing the opening size and place, hit-testing the frame into resize zones, sizing mini
 * mode by DPI, and the hotkey table. Each helper takes plain values, so each case is a worked
 * example of its rule.
 */
#include <gtest/gtest.h>

#include "host/core/HotkeyTable.h"
#include "host/core/WindowGeometry.h"

using namespace tavix::host;

TEST(HostGeometry, TheStateFileIsReadByItsRules)
{
    struct Case {
        std::string content;
        std::optional<Size> expected;
    };
    // A saved state is two whitespace-separated decimal numbers, at least 900 wide and 600 high;
    // trailing text is ignored. A comma, a sign, overflow or a lone number is rejected. Only the
    // first 63 bytes are read, so 60 leading spaces push the height out of reach, and an embedded
    // NUL ends the text.
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {"1600 900", Size{1600, 900}},
        {"1600 900 junk", Size{1600, 900}},
        {" 1600\n900", Size{1600, 900}},
        {"900 600", Size{900, 600}},
        {"800 700", std::nullopt},  // too narrow
        {"1600 599", std::nullopt}, // too low
        {"1600", std::nullopt},
        {"abc 900", std::nullopt},
        {"-1600 900", std::nullopt},
        {"99999999999 900", std::nullopt},
        {"1600,900", std::nullopt},
        {std::string(60, ' ') + "1600 900", std::nullopt}, // only the first 63 bytes count
        {std::string("1600\0 900", 9), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseWindowState(c.content), c.expected) << '"' << c.content << '"';
    EXPECT_EQ(formatWindowState({1600, 900}), "1600 900");
    // A zero width formats as an empty string rather than a size that would fail to parse back.
    EXPECT_EQ(formatWindowState({0, 900}), "");
    EXPECT_EQ(parseWindowState(formatWindowState({1234, 777})), (Size{1234, 777}));
}

TEST(HostGeometry, TheOpeningSizeFollowsScaleAndWorkArea)
{
    // The default is 1280x720 times the scale, so 1.5 gives 1920x1080 and 1.25 gives 1600x900.
    EXPECT_EQ(defaultWindowSize(1.0), (Size{1280, 720}));
    EXPECT_EQ(defaultWindowSize(1.5), (Size{1920, 1080}));
    EXPECT_EQ(defaultWindowSize(1.25), (Size{1600, 900}));
    EXPECT_EQ(openingSize(std::nullopt, 1.0, std::nullopt), (Size{1280, 720}));
    // A saved size is clipped to the work area. It counts as physical pixels and is not scaled
    // again (2.0 keeps 1600x900). With no saved size, the default is clamped to a small work area.
    EXPECT_EQ(openingSize(Size{1500, 800}, 1.0, Size{1366, 728}), (Size{1366, 728}));
    EXPECT_EQ(openingSize(Size{1600, 900}, 2.0, Size{1920, 1040}), (Size{1600, 900})); // physical, not scaled
    EXPECT_EQ(openingSize(std::nullopt, 1.0, Size{800, 560}), (Size{800, 560}));
    EXPECT_EQ(minimumTrackingSize({800, 560}), (Size{800, 560}));
    // The minimum is 900x600 unless the work area is smaller, in which case it is the work area.
    EXPECT_EQ(minimumTrackingSize({1920, 1040}), (Size{900, 600}));
    // Never below the minimum where the work area allows it.
    EXPECT_EQ(clampToWorkArea({500, 300}, {1920, 1040}), (Size{900, 600}));
}

// The opening place keeps the scaled origin where the window fits, and otherwise moves the
// window back inside the work area, so that every resize zone is on the screen.
TEST(HostGeometry, TheOpeningPlaceKeepsTheWindowInsideTheWorkArea)
{
    struct Case {
        Point origin;
        Size size;
        Rect work;
        Point expected;
    };
    // The window is shifted only by its overflow: 15 + 1910 = 1925 passes 1920, so x moves to 10
    // while y stays at 15. 1000 + 1280 passes the edge, so x becomes 640. A window larger than the
    // work area goes to the area's top-left corner.
    const Case cases[] = {
        {{10, 10}, {1280, 720}, {0, 0, 1920, 1040}, {10, 10}},           // fits: the place is kept
        {{15, 15}, {1920, 1040}, {0, 0, 1920, 1040}, {0, 0}},            // 150 %: fills the work area
        {{15, 15}, {1910, 1000}, {0, 0, 1920, 1040}, {10, 15}},          // only as far as needed
        {{10, 10}, {1280, 720}, {0, 40, 1920, 1000}, {10, 40}},          // a taskbar at the top
        {{1000, 10}, {1280, 720}, {0, 0, 1920, 1040}, {640, 10}},        // past the right edge
        {{-1910, 10}, {1280, 720}, {-1920, 0, 1920, 1040}, {-1910, 10}}, // a monitor left of the main one
        {{10, 10}, {900, 600}, {0, 0, 800, 560}, {0, 0}},                // larger than the work area: its top-left
    };
    for (const Case& c : cases) {
        const Point placed = openingPlace(c.origin, c.size, c.work);
        EXPECT_EQ(placed, c.expected) << c.size.width << "x" << c.size.height << " at " << c.origin.x << ","
                                      << c.origin.y << ": " << placed.x << "," << placed.y;
    }
}

TEST(HostGeometry, HitTestCodes)
{
    const Size w{1000, 800};
    struct Case {
        int32_t x, y, code;
    };
    // On a 1000x800 window, each resize band is 12 pixels: x 0..11 and 988..999, y 0..11 and
    // 788..799. Corners are where two bands meet, so (12, 11) is Top and (500, 787) is Client.
    const std::vector<Case> cases = {
        {0, 0, HitTopLeft},
        {11, 11, HitTopLeft},
        {12, 11, HitTop},
        {988, 0, HitTopRight},
        {987, 5, HitTop},
        {0, 788, HitBottomLeft},
        {999, 799, HitBottomRight},
        {500, 799, HitBottom},
        {500, 788, HitBottom},
        {500, 787, HitClient},
        {5, 400, HitLeft},
        {995, 400, HitRight},
        {12, 12, HitClient},
        {987, 787, HitClient},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTest(c.x, c.y, w), c.code) << c.x << "," << c.y;
    // In these cases the true flags sit in the order left, right, top, bottom; Client resizes
    // nothing.
    EXPECT_EQ(resizeEdgesFor(HitTopLeft), (ResizeEdges{true, false, true, false}));
    EXPECT_EQ(resizeEdgesFor(HitBottomRight), (ResizeEdges{false, true, false, true}));
    EXPECT_EQ(resizeEdgesFor(HitRight), (ResizeEdges{false, true, false, false}));
    EXPECT_EQ(resizeEdgesFor(HitClient), ResizeEdges{});
    // Valid resize edges are 10 through 17, the same range startResize accepts.
    EXPECT_FALSE(isResizeEdge(9));
    EXPECT_TRUE(isResizeEdge(10));
    EXPECT_TRUE(isResizeEdge(17));
    EXPECT_FALSE(isResizeEdge(18));
}

TEST(HostGeometry, MiniModeScalesWithTheDpi)
{
    const Rect work{0, 0, 1920, 1040};
    // At 96 DPI the mini window is 380x112, 16 pixels in from the work area's bottom-right:
    // 1920-16-380 = 1524 and 1040-16-112 = 912. Size and margin both scale with the DPI, so 144
    // gives 570x168 with a 24-pixel margin, and x = 1920-24-570 = 1326.
    EXPECT_EQ(miniModeRect(work, 96), (Rect{1524, 912, 380, 112}));
    EXPECT_EQ(miniModeRect(work, 144), (Rect{1326, 848, 570, 168}));
    EXPECT_EQ(miniModeRect(work, 120), (Rect{1425, 880, 475, 140}));
    // A work area that does not start at the origin (a second screen, a panel on the left).
    EXPECT_EQ(
        miniModeRect(Rect{1920, 40, 1280, 984}, 96), (Rect{1920 + 1280 - 16 - 380, 40 + 984 - 16 - 112, 380, 112}));
    EXPECT_EQ(miniModeMinimumSize(96), (Size{300, 96}));
    EXPECT_EQ(miniModeMinimumSize(144), (Size{450, 144}));
    // mulDiv rounds halves away from zero (5/2 gives 3, -5/2 gives -3), 380*168/96 gives 665, and
    // a zero divisor gives -1.
    EXPECT_EQ(mulDiv(5, 1, 2), 3);
    EXPECT_EQ(mulDiv(-5, 1, 2), -3);
    EXPECT_EQ(mulDiv(380, 168, 96), 665);
    EXPECT_EQ(mulDiv(1, 1, 0), -1);
}

TEST(HostGeometry, HotkeyTable)
{
    // Five entries with ids 1 to 5, of which only Up and Down allow repeat; hotkeyAction agrees
    // with the table and returns null outside it.
    ASSERT_EQ(kHotkeyTable.size(), 5u);
    const std::vector<std::tuple<int32_t, HotkeyKey, bool, std::string>> expected = {
        {1, HotkeyKey::Space, false, "toggle"},
        {2, HotkeyKey::Right, false, "next"},
        {3, HotkeyKey::Left, false, "prev"},
        {4, HotkeyKey::Up, true, "volumeUp"},
        {5, HotkeyKey::Down, true, "volumeDown"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [id, key, repeat, action] = expected[i];
        EXPECT_EQ(kHotkeyTable[i].id, id);
        EXPECT_EQ(kHotkeyTable[i].key, key);
        EXPECT_EQ(kHotkeyTable[i].repeatAllowed, repeat);
        EXPECT_EQ(kHotkeyTable[i].action, action);
        EXPECT_EQ(std::string(hotkeyAction(id)), action);
    }
    EXPECT_EQ(hotkeyAction(0), nullptr);
    EXPECT_EQ(hotkeyAction(6), nullptr);
}
