/*
 * Turns a picture source into one blurred image and draws it cropped to cover the view. startBake
 * stamps a new generation and launches runBake, which fetches address sources, then decodes and
 * blurs on a worker thread. A result is kept only if the view still exists and its generation is
 * still the latest, so a fast run of source changes shows only the last. Blur changes pass through
 * a single-shot debounce timer. Source and tier changes bake at once. Dim and base colour only
 * recompose the existing bake.
 */
#include "widgets/backdrop/BlurredImage.h"

#include <QCoroTask>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

#include "services/common/FutureAwaiter.h"
#include "services/common/Guard.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/ImageBlur.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/media/RemotePicture.h"
#include "widgets/backdrop/BackdropStyle.h"

namespace {

// Carries the blurred image and the sigma it used back from the worker thread in one value.
struct BakeResult {
    QImage image;
    double sigma = 0;
};

} // namespace

BlurredImage::BlurredImage(PerformanceService& performance, QWidget* parent)
    : BackdropView(parent), m_performance(performance), m_base(QColor::fromRgba(BackdropStyle::base))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(BackdropStyle::blurDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &BlurredImage::startBake);
    // A tier change alters both the decode width and whether blur applies, so the picture is baked
    // again.
    connect(&m_performance, &PerformanceService::changed, this, &BlurredImage::startBake);
}

void BlurredImage::setSource(const Source& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // The bake starts now with the current blur, so a pending debounced bake would only repeat it.
    m_debounce.stop();
    startBake();
}

void BlurredImage::setBlur(double blur)
{
    if (blur == m_blur)
        return;
    m_blur = blur;
    // Without a source the blur is only stored; the next setSource bakes with it.
    if (m_source.kind != Source::Kind::none)
        m_debounce.start();
}

void BlurredImage::setDim(double dim)
{
    if (dim == m_dim)
        return;
    m_dim = dim;
    invalidate();
}

void BlurredImage::setBaseColor(const QColor& color)
{
    if (color == m_base)
        return;
    m_base = color;
    invalidate();
}

QImage BlurredImage::bake(const QImage& decoded, double sigmaBase, double* sigmaUsed)
{
    // Sigma scales with the decoded width. A blur of 20 on a 640-wide decode gives 20 x 640 / 1280
    // = 10; a base of 0 gives no blur.
    const double sigma = sigmaBase > 0 ? sigmaBase * decoded.width() / BackdropStyle::blurReferenceWidth : 0;
    if (sigmaUsed)
        *sigmaUsed = sigma;
    return ImageBlur::gaussian(decoded, sigma);
}

void BlurredImage::startBake()
{
    if (m_source.kind == Source::Kind::none)
        return;
    const PerformanceService& performance = m_performance;
    // The low tier bakes with sigma base 0, so the picture is decoded but not blurred.
    const double sigmaBase = performance.quality() == PerfQuality::low ? 0 : m_blur;
    ++m_bakesStarted;
    // settled() reports false from here until the latest bake ends, whatever its outcome.
    m_pending = true;
    Guard::start(runBake(++m_bakeGeneration, m_source, performance.backdropWidth(), sigmaBase));
}

QCoro::Task<> BlurredImage::runBake(quint64 generation, Source source, int side, double sigmaBase)
{
    // The view can be destroyed while the coroutine waits, so every resume checks this pointer
    // before touching members.
    QPointer<BlurredImage> self(this);
    // Whatever the outcome, the latest bake is no longer pending when this one ends.
    auto done = [&self, this, generation] {
        if (self && generation == m_bakeGeneration)
            m_pending = false;
    };
    QByteArray bytes = source.bytes;
    if (source.kind == Source::Kind::address) {
        const std::optional<QUrl> url = RemotePicture::webAddress(source.text);
        // An unusable address ends the bake and leaves the previous image in place.
        if (!url) {
            done();
            co_return;
        }
        auto fetching = PictureScope::of(this).fetch(*url, BackdropStyle::coverFetchLimitMs);
        const std::optional<QByteArray> fetched = co_await std::move(fetching);
        // After the fetch the view may be gone, or a newer bake may have started, or the fetch may
        // have failed; each ends this bake.
        if (!self || generation != m_bakeGeneration || !fetched) {
            done();
            co_return;
        }
        bytes = *fetched;
    }
    const bool fromFile = source.kind == Source::Kind::file;
    const QString path = source.text;
    // The worker captures only copies and calls the static bake, so it never touches the view from
    // the other thread.
    QFuture<BakeResult> work = QtConcurrent::run([fromFile, path, bytes, side, sigmaBase] {
        const QImage decoded =
            fromFile ? RemotePicture::decodeFileToFit(path, side) : RemotePicture::decodeToFit(bytes, side);
        BakeResult result;
        if (!decoded.isNull())
            result.image = bake(decoded, sigmaBase, &result.sigma);
        return result;
    });
    FutureAwaiter<BakeResult> pending(work);
    BakeResult result = co_await pending;
    // A failed decode keeps the previous bake; an overtaken bake is dropped.
    done();
    if (!self || generation != m_bakeGeneration || result.image.isNull())
        co_return;
    // Sigma is stored alongside the image so bakedSigma always describes the picture on show.
    m_baked = std::move(result.image);
    m_bakedSigma = result.sigma;
    ++m_bakesShown;
    invalidate();
    Q_EMIT bakeShown();
}

void BlurredImage::paintLayer(QPainter& painter, const QRectF& area)
{
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, m_base);
    if (!m_baked.isNull()) {
        // Cover the area, cropping what does not fit, centred.
        const QSizeF image = m_baked.size();
        // The larger ratio covers the area. For example, area 1000x500 and image 640x480 give
        // max(1.5625, 1.0417) = 1.5625, so the image is drawn at 1000x750 from y = -125, cropping
        // 125 above and below.
        const double scale = std::max(area.width() / image.width(), area.height() / image.height());
        const QSizeF drawn = image * scale;
        const QRectF target(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2,
            drawn.width(), drawn.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_baked);
    }
    if (m_dim > 0)
        painter.fillRect(area, QColor(0, 0, 0, qRound(255 * std::clamp(m_dim, 0.0, 1.0))));
    // Restoring drops the clip and hints, so an outer view painting with the same painter is
    // unaffected.
    painter.restore();
}
