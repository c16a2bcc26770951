/*
 * Paints the rounded card behind a vertical layout that callers fill through body(). fillOf and
 * borderOf map each tone to its colours. The glass tone is tinted from the stored accent, which
 * setAccent replaces before repainting.
 */
#include "screens/downloader/DownloaderCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "screens/downloader/DownloaderStyle.h"

DownloaderCard::DownloaderCard(Tone tone, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_accent(accent), m_body(new QVBoxLayout(this))
{
    const int pad = DownloaderStyle::cardPadding;
    m_body->setContentsMargins(pad, pad, pad, pad);
    m_body->setSpacing(10);
}

void DownloaderCard::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QColor DownloaderCard::fillOf(Tone tone, const QColor& accent)
{
    switch (tone) {
    case Tone::orange: return QColor::fromRgba(DownloaderStyle::orangeFill);
    case Tone::red: return QColor::fromRgba(DownloaderStyle::redFill);
    case Tone::amber: return QColor::fromRgba(DownloaderStyle::amberFill);
    case Tone::glass: break;
    }
    // The accent's tint laid over a faint white.
    const double a = DownloaderStyle::glassAccentAlpha / 255.0;
    const double w = DownloaderStyle::glassWhiteAlpha / 255.0;
    // Source-over compositing of the accent (alpha a) over white (alpha w). The combined alpha is
    // a + w(1 - a), and each channel is the premultiplied sum divided by it. With a = 22/255 and w
    // = 14/255, alpha is about 0.1365 and the card's alpha comes out as 34. A pure red accent
    // gives red 255 and green about 93.
    const double alpha = a + w * (1 - a);
    const auto mix = [&](double c) { return int((c * a + 1.0 * w * (1 - a)) / alpha * 255); };
    return QColor(mix(accent.redF()), mix(accent.greenF()), mix(accent.blueF()), int(alpha * 255));
}

QColor DownloaderCard::borderOf(Tone tone)
{
    switch (tone) {
    case Tone::orange: return QColor::fromRgba(DownloaderStyle::orangeBorder);
    case Tone::red: return QColor::fromRgba(DownloaderStyle::redBorder);
    case Tone::amber: return QColor::fromRgba(DownloaderStyle::amberBorder);
    case Tone::glass: break;
    }
    return QColor::fromRgba(DownloaderStyle::border);
}

void DownloaderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The rectangle is inset by half a pixel so the 1-pixel border stroke falls fully inside the
    // widget rather than being cut at its edges.
    shape.addRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), DownloaderStyle::cardRadius, DownloaderStyle::cardRadius);
    painter.fillPath(shape, fillOf(m_tone, m_accent));
    painter.setPen(QPen(borderOf(m_tone), 1));
    painter.drawPath(shape);
}
