#pragma once

// The platform the app's QApplication asks for on Windows: Qt's own, with FreeType drawing the
// text instead of GDI. GDI draws no colour-bitmap emoji face (Noto Color Emoji, which the folder
// ships for systems without an emoji face), and Qt's GDI engine faults on such a face: it reads
// the face's cmap table, takes it for TrueType and then reads outline metrics that GDI refused to
// give. Wine lists every face of its system, this one too. FreeType reads each face from its own
// tables and draws the colour glyphs.
inline constexpr const char* windowsTextPlatform = "windows:fontengine=freetype";
