#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

struct Song;

// Up to three dominant colours of a song's cover, the weightiest first. Palettes are cached
// per cover key (the cover address, else the stream address), at most about 100, the oldest
// going first; an empty palette is cached like any other. Static members only; UI thread.
class CoverPalette {
public:
    using Palette = QList<QColor>;

    static constexpr int decodeWidth = 40;
    static constexpr int limitMs = 8000;
    static constexpr int maxEntries = 100;

    // Never fails: every failure gives the empty palette.
    static QCoro::Task<Palette> of(Song song);
    // The palette of RGBA bytes (red, green, blue, alpha per pixel; QImage::Format_RGBA8888).
    // Pure.
    static Palette fromPixels(const QByteArray& rgba);
    // The decoded picture's pixels as RGBA bytes, straight (not premultiplied) alpha.
    static QByteArray pixelsOf(const QImage& image);

    static QString keyOf(const Song& song);

    // The cache, oldest first (tests).
    static QStringList cachedKeys();
    static void store(const QString& key, const Palette& palette);
    static void clear();
    // Overrides the whole fetch-and-decode limit (tests).
    static void setLimitMs(int ms);

private:
    static QCoro::Task<Palette> compute(Song song);
};
