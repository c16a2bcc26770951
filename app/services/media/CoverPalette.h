#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class CoverArt;
class NetworkClient;
struct Song;

// Up to three dominant colours of a song's cover, the weightiest first. Palettes are cached
// per cover key (the cover address, else the stream address), at most about 100, the oldest
// going first; an empty palette is cached like any other. UI thread only. A palette still
// being made when this object goes is still given to its caller.
class CoverPalette {
public:
    using Palette = QList<QColor>;

    static constexpr int decodeWidth = 40;
    static constexpr int limitMs = 8000;
    static constexpr int maxEntries = 100;

    // The covers of local files come from `covers`, which outlives this object; covers from
    // outside are fetched on `web`.
    CoverPalette(CoverArt& covers, std::shared_ptr<NetworkClient> web);
    ~CoverPalette();
    CoverPalette(const CoverPalette&) = delete;
    CoverPalette& operator=(const CoverPalette&) = delete;

    // Never fails: every failure gives the empty palette.
    QCoro::Task<Palette> of(Song song);
    // The palette of RGBA bytes (red, green, blue, alpha per pixel; QImage::Format_RGBA8888).
    // Pure.
    static Palette fromPixels(const QByteArray& rgba);
    // The decoded picture's pixels as RGBA bytes, straight (not premultiplied) alpha.
    static QByteArray pixelsOf(const QImage& image);

    static QString keyOf(const Song& song);

    // The cache, oldest first (tests).
    QStringList cachedKeys() const;
    void store(const QString& key, const Palette& palette);
    void clear();
    // Overrides the whole fetch-and-decode limit (tests); 0 or less restores it.
    void setLimitMs(int ms);

private:
    struct Cache;

    static QCoro::Task<Palette> paletteOf(
        std::shared_ptr<Cache> cache, CoverArt& covers, std::shared_ptr<NetworkClient> web, int wholeMs, Song song);
    static QCoro::Task<Palette> compute(CoverArt& covers, std::shared_ptr<NetworkClient> web, int wholeMs, Song song);

    CoverArt& m_covers;
    std::shared_ptr<NetworkClient> m_web;
    std::shared_ptr<Cache> m_cache;
    int m_limitMs = limitMs;
};
