/*
 * Paints a song's title and artist as two elided lines and cross-fades between songs. show()
 * decides whether the id changed. If it did, show() keeps the old texts in m_before, resets
 * m_progress to 0 and lets an animation drive it to 1. paintEvent then draws the old pair fading
 * out and the new pair fading in while it rises. The very first call, and any call that
 * AnimationGate refuses, jumps straight to progress 1.
 */
#include "widgets/player/bar/SongTextPair.h"

#include <QPainter>
#include <QVariantAnimation>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/kit/text/OwnDirection.h"

SongTextPair::SongTextPair(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SongTextPair::show(const QString& id, const QString& title, const QString& artist)
{
    // The same id only replaces the texts in place, with no animation. Because m_first is checked,
    // the very first call always goes through the switch path below.
    if (id == m_now.id && !m_first) {
        if (title != m_now.title || artist != m_now.artist) {
            m_now.title = title;
            m_now.artist = artist;
            update();
        }
        return;
    }
    m_before = m_now;
    m_now = {id, title, artist};
    const bool animate = !m_first && AnimationGate::allows(this);
    m_first = false;
    // A switch that is still running is stopped, so only the new animation drives m_progress from
    // here on.
    if (m_animation)
        m_animation->stop();
    if (!animate) {
        m_progress = 1;
        update();
        return;
    }
    m_progress = 0;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(PlayerStyle::songSwitchMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    // Clears the pointer when the animation deletes itself after stopping, so a later show() does
    // not call stop on a freed object.
    connect(m_animation, &QObject::destroyed, this, [this] { m_animation = nullptr; });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(m_animation);
}

void SongTextPair::setFonts(int titlePx, int titleWeight, int artistPx)
{
    m_titlePx = titlePx;
    m_titleWeight = titleWeight;
    m_artistPx = artistPx;
    updateGeometry();
    update();
}

void SongTextPair::setArtistColor(const QColor& color)
{
    m_artistColor = color;
    update();
}

bool SongTextPair::switching() const
{
    return m_progress < 1;
}

QSize SongTextPair::sizeHint() const
{
    // One title line, plus one artist line, plus the 2-pixel gap that paintTexts leaves between
    // them. The width of 120 is only a preference, since minimumSizeHint allows 0.
    const int h = QFontMetrics(Fonts::text(m_titlePx, m_titleWeight)).height()
        + QFontMetrics(Fonts::text(m_artistPx)).height() + 2;
    return {120, h};
}

void SongTextPair::paintTexts(QPainter& p, const Texts& texts, double dy, double opacity)
{
    if (opacity <= 0)
        return;
    p.setOpacity(opacity);
    const QFont titleFont = Fonts::text(m_titlePx, m_titleWeight);
    const QFont artistFont = Fonts::text(m_artistPx);
    const int titleH = QFontMetrics(titleFont).height();
    const int artistH = QFontMetrics(artistFont).height();
    // Centres the two-line block vertically, then shifts it by dy. For example, a height of 40
    // with lines of 18 and 15 gives a top of (40-18-15-2)/2 = 2.5 before dy.
    const double top = (height() - titleH - artistH - 2) / 2.0 + dy;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute keeps left meaning left, so the side is picked here from the widget's
    // direction. Kit::ownDirection adds flags taken from each string itself.
    const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, top, width(), titleH), int(align) | Kit::ownDirection(texts.title),
        QFontMetrics(titleFont).elidedText(texts.title, Qt::ElideRight, width()));
    p.setFont(artistFont);
    p.setPen(m_artistColor);
    p.drawText(QRectF(0, top + titleH + 2, width(), artistH), int(align) | Kit::ownDirection(texts.artist),
        QFontMetrics(artistFont).elidedText(texts.artist, Qt::ElideRight, width()));
}

void SongTextPair::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Until progress reaches 1, the old pair fades out in place. The new pair starts a quarter of
    // the height lower and rises. At progress 0.5 on a 40-pixel widget, it sits 5 pixels down at
    // half opacity.
    if (m_progress < 1)
        paintTexts(p, m_before, 0, 1 - m_progress);
    paintTexts(p, m_now, (1 - m_progress) * height() / 4.0, m_progress);
}
