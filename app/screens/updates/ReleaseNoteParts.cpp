/*
 * Builds the small widgets that release-note views share: a bullet row with a painted dot, a text
 * bullet, an icon-font label, and a scroll area whose preferred height follows its content. The
 * text pieces all use the shared body size and colour and wrap long lines.
 */
#include "screens/updates/ReleaseNoteParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"

namespace {

// A filled, antialiased circle with no outline, fixed at dotSide square.
class Dot : public QWidget {
public:
    Dot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(ReleaseNoteParts::dotSide, ReleaseNoteParts::dotSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

} // namespace

namespace ReleaseNoteParts {

QWidget* bulletRow(const QString& line, const QColor& dot, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The dot sits on the first line of the text.
    auto* dotColumn = new QVBoxLayout;
    // The 8-pixel top margin and the stretch below keep the dot at the top when the text wraps
    // over several lines.
    dotColumn->setContentsMargins(0, 8, 0, 0);
    dotColumn->addWidget(new Dot(dot, row));
    dotColumn->addStretch(1);
    layout->addLayout(dotColumn);
    QLabel* text = Kit::label(line, bodyPx, QColor::fromRgba(bodyColor), 400, row);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("noteLine"));
    layout->addWidget(text, 1);
    return row;
}

QLabel* textBullet(const QString& line, QWidget* parent)
{
    QLabel* label = Kit::label(QStringLiteral("•  ") + line, bodyPx, QColor::fromRgba(bodyColor), 400, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("noteLine"));
    return label;
}

FitScrollArea::FitScrollArea(int maxWidth, int maxHeight, QWidget* parent)
    : QScrollArea(parent), m_maxWidth(maxWidth), m_maxHeight(maxHeight)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMaximumSize(maxWidth, maxHeight);
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
}

QSize FitScrollArea::sizeHint() const
{
    QWidget* column = widget();
    if (!column)
        return {m_maxWidth, 0};
    // Once the area is shown, the viewport's real width is used; before that, the maximum width
    // is. For example, a column needing 900 pixels with maxHeight 600 gives a hint of 600, and the
    // rest scrolls.
    const int width = std::min(m_maxWidth, viewport()->width() > 0 && isVisible() ? viewport()->width() : m_maxWidth);
    const int height = column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height();
    // The width is always reported as the maximum; only the height follows the content.
    return {m_maxWidth, std::min(m_maxHeight, height)};
}

QLabel* iconLabel(const QString& icon, int pixels, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, pixels, color));
    // The label's size is fixed to the pixmap's, so layouts can neither stretch nor squash the
    // icon.
    label->setFixedSize(pixels, pixels);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

} // namespace ReleaseNoteParts
