/*
 * Shows a square cover picture with rounded corners, or a gradient placeholder tinted by the theme
 * accent with a note glyph. refresh builds a key from the show-artwork setting, the source (a web
 * address before a file path) and the pixel width; an unchanged key only repaints, a new one bumps
 * a serial and starts a load from the picture caches or the web, and a finished load shows its
 * bytes only while its serial is still the latest. paintEvent draws the look once into an image,
 * sharing recent placeholder images between all artworks. Theme changes, cover overrides, showing
 * and reparenting each run refresh again.
 */
#include "widgets/common/Artwork.h"

#include "services/common/Guard.h"
#include "services/media/RemotePicture.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "services/theme/AppThemeScope.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/theme/ThemeController.h"

namespace {

// Placeholder pictures kept for sharing: a few sizes and accents are on screen at once.
constexpr size_t placeholderLooksKept = 8;

// Kept for the process like the icon glyphs: a drawing resource, read only once loaded.
QSvgRenderer& note()
{
    // Built on first use and kept for the process.
    static QSvgRenderer renderer(QStringLiteral(":/icons/music_note.svg"));
    return renderer;
}

} // namespace

Artwork::Artwork(QWidget* parent) : QWidget(parent), SharedElement(this)
{
    // No load starts here; the first refresh comes from setSource, setSide or being shown.
    setFixedSize(m_side, m_side);
}

Artwork::Artwork(std::optional<QString> path, std::optional<QString> coverUrl, int size, double radius, QWidget* parent)
    : QWidget(parent), SharedElement(this), m_path(std::move(path)), m_coverUrl(std::move(coverUrl)), m_side(size),
      m_radius(radius)
{
    setFixedSize(m_side, m_side);
    refresh();
}

void Artwork::setSource(std::optional<QString> path, std::optional<QString> coverUrl)
{
    m_path = std::move(path);
    m_coverUrl = std::move(coverUrl);
    refresh();
}

void Artwork::setSide(int size)
{
    // Negative sizes clamp to zero.
    m_side = std::max(0, size);
    setFixedSize(m_side, m_side);
    refresh();
}

void Artwork::setRadius(double radius)
{
    // The radius is not part of the load key, so a repaint is enough.
    m_radius = radius;
    update();
}

QColor Artwork::placeholderTop(const QColor& accent)
{
    const QColor base = QColor::fromRgba(placeholderBase);
    // Each channel moves from the accent toward the base by accentTowardBase, rounded to the
    // nearest integer.
    const auto mix = [](int a, int b) { return int(std::lround(a + (b - a) * accentTowardBase)); };
    return QColor(mix(accent.red(), base.red()), mix(accent.green(), base.green()), mix(accent.blue(), base.blue()),
        mix(accent.alpha(), base.alpha()));
}

std::optional<QUrl> Artwork::webAddress(const std::optional<QString>& coverUrl)
{
    // A cheap prefix test before parsing; strict parsing then lets through only http or https
    // addresses that have a host.
    if (!coverUrl || !coverUrl->startsWith(QLatin1String("http")))
        return std::nullopt;
    const QUrl url(*coverUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QImage Artwork::decode(const QByteArray& bytes, int width)
{
    return RemotePicture::decodeAtWidth(bytes, width);
}

int Artwork::pixelWidth() const
{
    // Device pixels, rounded: a side of 48 at ratio 2 gives 96, and 50 at 1.25 gives 63.
    return int(std::lround(devicePixelRatioF() * m_side));
}

void Artwork::bindTheme()
{
    ThemeController* theme = AppThemeScope::maybeOf(this);
    if (theme == m_theme)
        return;
    // The old connection goes before a new one is made, so a theme change never refreshes twice.
    QObject::disconnect(m_themeConnection);
    m_theme = theme;
    if (theme)
        m_themeConnection = connect(theme, &ThemeController::changed, this, [this] { refresh(); });
}

void Artwork::bindCovers()
{
    PictureCaches* caches = PictureScope::maybeOf(this);
    if (caches == m_caches)
        return;
    QObject::disconnect(m_coversConnection);
    m_caches = caches;
    if (!caches)
        return;
    // An empty path stands for every cover.
    m_coversConnection = connect(caches, &PictureCaches::coverChanged, this, [this](const QString& path) {
        // Only a cover read from a file depends on its override.
        if (m_loadedKey.startsWith(QLatin1String("path:")) && (path.isEmpty() || m_path == path))
            refresh(true);
    });
}

QColor Artwork::accent() const
{
    const ThemeController* theme = AppThemeScope::maybeOf(this);
    return theme ? theme->accentColor() : QColor::fromRgba(ThemeController::defaultAccent);
}

void Artwork::refresh(bool force)
{
    bindTheme();
    bindCovers();
    const ThemeController* theme = AppThemeScope::maybeOf(this);
    // Artwork shows when no theme controller is found.
    const bool showArt = theme ? theme->showArtwork() : true;
    const auto web = webAddress(m_coverUrl);
    const int width = pixelWidth();
    // The width is part of the key, so a new side or pixel ratio loads again, e.g. a path at 96
    // pixels gives "path:" followed by the path and "@96".
    const QString key = !showArt       ? QStringLiteral("off")
        : web                          ? QStringLiteral("url:%1@%2").arg(web->toString()).arg(width)
        : m_path && !m_path->isEmpty() ? QStringLiteral("path:%1@%2").arg(*m_path).arg(width)
                                       : QStringLiteral("none");
    // force reloads even with an unchanged key, as a cover override needs.
    if (key == m_loadedKey && !force) {
        update();
        return;
    }
    m_loadedKey = key;
    // Each new load makes any result still pending from an earlier one stale.
    const quint64 serial = ++m_serial;
    m_loading = false;
    // With artwork off or no source, the placeholder shows at once and nothing loads.
    if (!showArt || (!web && (!m_path || m_path->isEmpty()))) {
        showPlaceholder();
        return;
    }
    m_loading = true;
    if (web) {
        // A web picture clears what was shown and shows nothing until the download ends.
        m_picture = QImage();
        m_shown = Shown::nothing;
        update();
        auto running = loadWeb(*web, width, serial);
        return;
    }
    // The previous picture stays until the new one replaces it.
    if (m_shown != Shown::picture)
        showPlaceholder();
    Guard::start(loadLocal(*m_path, width, serial));
}

void Artwork::showBytes(const std::optional<QByteArray>& bytes, int width)
{
    m_loading = false;
    // Missing bytes or a picture that cannot be decoded both give the placeholder.
    QImage image = bytes ? decode(*bytes, width) : QImage();
    if (image.isNull())
        showPlaceholder();
    else
        showPicture(std::move(image));
}

QCoro::Task<> Artwork::loadLocal(QString path, int width, quint64 serial)
{
    // The widget may be gone when the load finishes; self is checked before any member is touched.
    QPointer<Artwork> self(this);
    auto loading = PictureScope::of(this).covers().load(path);
    const auto bytes = co_await std::move(loading);
    // A newer refresh has begun since this load started: its result is dropped.
    if (!self || serial != m_serial)
        co_return;
    showBytes(bytes, width);
}

QCoro::Task<> Artwork::loadWeb(QUrl url, int width, quint64 serial)
{
    QPointer<Artwork> self(this);
    auto fetching = PictureScope::of(this).fetch(url, downloadLimitMs);
    const auto bytes = co_await std::move(fetching);
    if (!self || serial != m_serial)
        co_return;
    showBytes(bytes, width);
}

void Artwork::showPlaceholder()
{
    m_picture = QImage();
    m_shown = Shown::placeholder;
    update();
    Q_EMIT shownChanged();
}

void Artwork::showPicture(QImage image)
{
    // Tagged with the ratio so it is drawn at its logical size.
    image.setDevicePixelRatio(devicePixelRatioF());
    m_picture = std::move(image);
    m_shown = Shown::picture;
    update();
    Q_EMIT shownChanged();
}

void Artwork::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The theme and caches are found again from where the widget now stands.
    refresh();
}

bool Artwork::event(QEvent* event)
{
    // A new parent can bring a different theme or picture caches.
    if (event->type() == QEvent::ParentChange)
        refresh();
    return QWidget::event(event);
}

void Artwork::paintEvent(QPaintEvent*)
{
    if (concealed())
        return;
    // Drawn once into a picture: a backdrop behind may repaint many times a second, and the
    // rounded clip and the note are dear to draw again each time.
    const double ratio = devicePixelRatioF();
    const bool placeholder = m_shown == Shown::placeholder;
    // Placeholders use 0 for the picture, so every placeholder of one side, radius, ratio and
    // accent shares a key.
    const PictureKey key{m_side, m_radius, ratio, m_shown, placeholder ? 0 : m_picture.cacheKey(), accent().rgba()};
    if (!(key == m_pictureKey) || m_drawn.isNull()) {
        m_pictureKey = key;
        // Placeholders of one look are alike: the last few are drawn once for every artwork. A pure
        // drawing cache, kept for the process: a picture depends on nothing but its key.
        static std::vector<std::pair<PictureKey, QImage>> placeholders;
        const auto known = std::find_if(placeholders.begin(), placeholders.end(),
            [&key](const std::pair<PictureKey, QImage>& entry) { return entry.first == key; });
        if (placeholder && known != placeholders.end()) {
            m_drawn = known->second;
        } else {
            // Filled clear so the corners outside the rounded clip stay transparent.
            m_drawn = QImage(QSize(m_side, m_side) * ratio, QImage::Format_ARGB32_Premultiplied);
            m_drawn.setDevicePixelRatio(ratio);
            m_drawn.fill(Qt::transparent);
            // A zero side gives a null image, which is not painted and not kept.
            if (!m_drawn.isNull()) {
                QPainter inner(&m_drawn);
                inner.setRenderHint(QPainter::Antialiasing);
                inner.setRenderHint(QPainter::SmoothPixmapTransform);
                paintShared(inner, QRectF(0, 0, m_side, m_side), m_radius);
            }
            if (placeholder && !m_drawn.isNull()) {
                // The oldest look is dropped first, keeping at most placeholderLooksKept.
                if (placeholders.size() >= placeholderLooksKept)
                    placeholders.erase(placeholders.begin());
                placeholders.emplace_back(key, m_drawn);
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_drawn);
}

void Artwork::paintShared(QPainter& painter, const QRectF& box, double radius) const
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    if (m_shown == Shown::picture && !m_picture.isNull()) {
        // Fill the square, cutting the longer side.
        const QSizeF image = m_picture.size();
        // The larger scale covers the whole box and the source is centred, e.g. a 200×100 picture
        // in a 100×100 box: scale 1, cut 100×100 starting at x 50.
        const double scale = std::max(box.width() / image.width(), box.height() / image.height());
        const QSizeF cut(box.width() / scale, box.height() / scale);
        const QRectF source(QPointF((image.width() - cut.width()) / 2, (image.height() - cut.height()) / 2), cut);
        painter.drawImage(box, m_picture, source);
    } else if (m_shown == Shown::placeholder) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, placeholderTop(accent()));
        gradient.setColorAt(1, QColor::fromRgba(placeholderBase));
        painter.fillRect(box, gradient);
        // The opacity multiplies what the painter already has, and restore below undoes it and the
        // clip.
        const double noteSide = std::min(box.width(), box.height()) * noteScale;
        painter.setOpacity(painter.opacity() * noteOpacity);
        note().render(
            &painter, QRectF(box.center().x() - noteSide / 2, box.center().y() - noteSide / 2, noteSide, noteSide));
    }
    painter.restore();
}
