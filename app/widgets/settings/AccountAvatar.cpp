/*
 * Paints a fixed-size filled circle showing either a name's upper-cased first letter or, after
 * setNobody, a person icon. Each setter only stores state and calls update(), so whichever of
 * setName or setNobody came last decides what paintEvent shows.
 */
#include "widgets/settings/AccountAvatar.h"

#include <QPainter>

#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"

AccountAvatar::AccountAvatar(int side, QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString AccountAvatar::letterFor(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two code units.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

void AccountAvatar::setName(const QString& name)
{
    m_nobody = false;
    m_letter = letterFor(name);
    update();
}

void AccountAvatar::setNobody()
{
    m_nobody = true;
    m_letter.clear();
    update();
}

void AccountAvatar::setColors(const QColor& fill, const QColor& ink)
{
    m_fill = fill;
    m_ink = ink;
    update();
}

void AccountAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()));
    const int side = width();
    if (m_nobody) {
        // The icon is 60 % of the side, centred: on a 40 px avatar it is a 24 px square at (8, 8).
        const double glyph = side * 0.6;
        Icons::paint(painter, QRectF((side - glyph) / 2, (side - glyph) / 2, glyph, glyph), Icons::person, m_ink);
        return;
    }
    painter.setPen(m_ink);
    // The letter is 42 % of the side, so a 40 px avatar gets a 16 px bold letter.
    painter.setFont(Fonts::unscaled(int(side * 0.42), 700));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}
