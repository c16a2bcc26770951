/*
 * Draws the fixed-size "BETA" pill. The constructor picks a small, heavy font, sizeHint wraps the
 * text's metrics in fixed padding, and paintEvent fills a rounded rectangle and centres the text
 * on it.
 */
#include "screens/downloader/BetaBadge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "screens/downloader/DownloaderStyle.h"
#include "widgets/kit/style/Fonts.h"

namespace {
const QString betaText = QStringLiteral("BETA");
// Horizontal and vertical padding in pixels. sizeHint adds each of them on both sides of the text.
constexpr int padH = 6;
constexpr int padV = 2;
} // namespace

BetaBadge::BetaBadge(QWidget* parent) : QWidget(parent)
{
    setFont(Fonts::text(DownloaderStyle::betaPx, 900));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BetaBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(betaText) + 2 * padH, metrics.height() + 2 * padV};
}

void BetaBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(pill, QColor::fromRgba(DownloaderStyle::betaFill));
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, betaText);
}
