/*
 * Shows a song's cover as a blurred backdrop layer, switching between two faces, each an identity
 * plus an optional BlurredImage. setSong moves the current face to the previous slot and builds
 * the new image at once for a web cover, or loads the local file's picture in a coroutine.
 * startFade then animates m_fade from 0 to 1, which paintLayer uses as the new face's opacity, and
 * the old face is dropped when the fade ends. A face without an image paints the accent gradient.
 */
#include "widgets/backdrop/CoverBackdrop.h"

#include <QCoroTask>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include "services/common/Guard.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/media/RemotePicture.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/BackdropStyle.h"
#include "widgets/backdrop/BlurredImage.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/motion/Motion.h"

CoverBackdrop::CoverBackdrop(PerformanceService& performance, QWidget* parent)
    : BackdropView(parent), m_performance(performance), m_accent(QColor::fromRgba(ThemeController::defaultAccent))
{}

bool CoverBackdrop::settled() const
{
    // The fallback gradient has nothing to wait for, so only a pending local load or an unsettled
    // image holds this back.
    return !m_loading && (!m_current.image || m_current.image->settled());
}

bool CoverBackdrop::fading() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

BlurredImage* CoverBackdrop::makeImage()
{
    // Each new image starts with the blur and dim last set, so a face made after setBlur or setDim
    // matches the older one.
    auto* image = new BlurredImage(m_performance);
    adoptLayer(image);
    image->setBlur(m_blur);
    image->setDim(m_dim);
    image->setBaseColor(QColor::fromRgba(BackdropStyle::base));
    return image;
}

void CoverBackdrop::setSong(const std::optional<Song>& song)
{
    m_song = song;
    const std::optional<QUrl> web = song ? RemotePicture::webAddress(song->coverUrl) : std::nullopt;
    // A web cover is known by its cover address, a local song by its stream address because its
    // picture comes from the file, and no song by "none", the identity the view starts with, so
    // clearing an empty view returns early below.
    const QString identity = !song ? QStringLiteral("none") : web ? *song->coverUrl : song->streamUrl;
    if (identity == m_current.identity)
        return;
    // The old content fades out under the new.
    if (m_previous.image)
        m_previous.image->deleteLater();
    m_previous = m_current;
    m_current = Face{identity, nullptr};
    if (web) {
        m_current.image = makeImage();
        m_current.image->setSource(BlurredImage::Source::address(*song->coverUrl));
    } else if (song) {
        m_loading = true;
        Guard::start(loadLocal(song->streamUrl, identity));
    }
    startFade();
}

QCoro::Task<> CoverBackdrop::loadLocal(QString path, QString identity)
{
    QPointer<CoverBackdrop> self(this);
    auto loading = PictureScope::of(this).covers().load(path);
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    // The guard is checked first because the view may be gone after the suspension; a load for an
    // identity since replaced leaves the flag alone.
    if (self && m_current.identity == identity)
        m_loading = false;
    if (!self || m_current.identity != identity || !bytes || m_current.image)
        co_return;
    // Same identity: the picture replaces the fallback in place, without a second fade.
    m_current.image = makeImage();
    m_current.image->setSource(BlurredImage::Source::data(*bytes));
    invalidate();
}

void CoverBackdrop::setBlur(double blur)
{
    m_blur = blur;
    for (const Face* face : {&m_current, &m_previous}) {
        if (face->image)
            face->image->setBlur(blur);
    }
}

void CoverBackdrop::setDim(double dim)
{
    m_dim = dim;
    for (const Face* face : {&m_current, &m_previous}) {
        if (face->image)
            face->image->setDim(dim);
    }
}

void CoverBackdrop::setAccent(const QColor& accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    invalidate();
}

void CoverBackdrop::startFade()
{
    // The old animation is stopped so its value stops driving m_fade; DeleteWhenStopped makes it
    // delete itself.
    if (m_animation)
        m_animation->stop();
    if (!AnimationGate::allows(gateHost())) {
        // With animation not allowed, the new face shows at once and the old one is released.
        m_fade = 1;
        if (m_previous.image)
            m_previous.image->deleteLater();
        m_previous = Face();
        invalidate();
        return;
    }
    m_fade = 0;
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(BackdropStyle::coverFadeMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fade = value.toDouble();
        invalidate();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        m_fade = 1;
        if (m_previous.image)
            m_previous.image->deleteLater();
        m_previous = Face();
        invalidate();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(animation);
    invalidate();
}

void CoverBackdrop::gateHostChanged()
{
    for (const Face* face : {&m_current, &m_previous}) {
        if (face->image)
            face->image->setGateHost(gateHost());
    }
}

void CoverBackdrop::paintFallback(QPainter& painter, const QRectF& area, const QColor& accent)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0,
        QColor::fromRgba(
            ThemeController::blend(BackdropStyle::base, accent.rgba(), BackdropStyle::coverFallbackAccent)));
    gradient.setColorAt(1, QColor::fromRgba(BackdropStyle::coverFallbackEnd));
    painter.fillRect(area, gradient);
}

void CoverBackdrop::paintFace(QPainter& painter, const QRectF& area, const Face& face)
{
    if (face.image)
        face.image->paintLayer(painter, area);
    else
        paintFallback(painter, area, m_accent);
}

void CoverBackdrop::paintLayer(QPainter& painter, const QRectF& area)
{
    // A previous face has an empty identity only as a default Face, after a fade ended or was
    // skipped, so then the current face alone paints.
    if (m_fade >= 1 || m_previous.identity.isEmpty()) {
        paintFace(painter, area, m_current);
        return;
    }
    paintFace(painter, area, m_previous);
    // The new face as one picture, so it fades as a whole.
    const double dpr = painter.device()->devicePixelRatioF();
    QImage layer((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::SmoothPixmapTransform);
        paintFace(inner, QRectF(QPointF(0, 0), area.size()), m_current);
    }
    painter.save();
    // Example: at m_fade 0.3 the old face shows whole and the new one is laid over it at 30 %
    // opacity.
    painter.setOpacity(m_fade);
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}
