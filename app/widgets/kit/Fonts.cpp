#include "widgets/kit/Fonts.h"

#include <QApplication>

QFont::Weight Fonts::face(int weight)
{
    return weight >= 600 ? QFont::Bold : QFont::Normal;
}

QFont Fonts::text(double pixelSize, int weight)
{
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(face(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void Fonts::applyDefault()
{
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setWeight(QFont::Normal);
    QApplication::setFont(font);
}
