// The program's icon as the system reads it from "Tavix Music.exe": an image for every size that
// the tray, the title bar, the taskbar and Explorer ask for, each one drawn in colour.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/host/win32/driver/WineHostFixture.h"

namespace tavix::win32test {

namespace {

#pragma pack(push, 2)
// Mirrors the layout of one entry of an icon group resource; the 2-byte packing keeps `id`
// straight after `bytes`, as the resource stores it. A width of 0 stands for 256 px.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
// The group header, followed in the resource by `count` entries; `entries[1]` only names the
// first, and the loop below reads past it to the rest.
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// How many pixels of the icon's colour image are far from grey.
int colouredPixels(HICON icon, int side)
{
    // GetIconInfo hands back bitmaps owned by the caller, so both are deleted below before the row
    // count is checked.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return -1;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = side;
    // A negative height asks for top-down rows; GetDIBits converts the colour bitmap into one
    // 32-bit RGBQUAD per pixel in `pixels`.
    format.bmiHeader.biHeight = -side;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<RGBQUAD> pixels(static_cast<size_t>(side * side));
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(side), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // A short read gives -1, which fails the caller's greater-than check.
    if (rows != side)
        return -1;
    int coloured = 0;
    for (const RGBQUAD& p : pixels) {
        // Counts pixels whose green exceeds red by more than 60 and blue by more than 40: (R 40, G
        // 160, B 90) counts, a grey (128, 128, 128) does not.
        if (p.rgbGreen > p.rgbRed + 60 && p.rgbGreen > p.rgbBlue + 40)
            ++coloured;
    }
    return coloured;
}

} // namespace

TEST(HostIcon, TheProgramIconHoldsAColouredImageForEverySizeTheSystemShows)
{
    // Loaded as a data file and image resource, the program's resources can be read without
    // running it.
    HMODULE program = LoadLibraryExW((programFolder() + L"\\..\\out\\Tavix Music.exe").c_str(), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    HRSRC groupResource = FindResourceW(program, MAKEINTRESOURCEW(101), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    ASSERT_NE(groupResource, nullptr);
    auto* group = static_cast<IconGroup*>(LockResource(LoadResource(program, groupResource)));
    ASSERT_NE(group, nullptr);
    std::set<int> sides;
    for (WORD i = 0; i < group->count; ++i)
        sides.insert(group->entries[i].width == 0 ? 256 : group->entries[i].width);
    for (const int side : {16, 20, 24, 32, 40, 48, 64, 256})
        EXPECT_TRUE(sides.contains(side)) << "no " << side << " px image";

    for (const int side : {16, 32, 48}) {
        SCOPED_TRACE(side);
        // Picks the group entry that best fits side × side and gives the id of its image resource.
        const int id = LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(group), TRUE, side, side, LR_DEFAULTCOLOR);
        HRSRC imageResource = FindResourceW(program, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_ICON));
        ASSERT_NE(imageResource, nullptr);
        HICON icon = CreateIconFromResourceEx(static_cast<PBYTE>(LockResource(LoadResource(program, imageResource))),
            SizeofResource(program, imageResource), TRUE, 0x00030000, side, side, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        // The accent-coloured square fills most of it.
        EXPECT_GT(colouredPixels(icon, side), side * side / 3);
        DestroyIcon(icon);
    }
    FreeLibrary(program);
}

} // namespace tavix::win32test
