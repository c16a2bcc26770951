#include "widgets/kit/text/Label.h"

#include <QEvent>
#include <QLabel>
#include <optional>

#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Fonts.h"

namespace {

// A label whose text starts at the reading side of the interface, whatever the text's own
// direction: a Latin title in the Arabic interface stands at the right like the rest.
class LeadingLabel : public QLabel {
public:
    explicit LeadingLabel(QWidget* parent) : QLabel(parent) { follow(); }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            follow();
        QLabel::changeEvent(event);
    }

private:
    // Centred labels stay centred, and so does any alignment the owner gave.
    void follow()
    {
        if (alignment() & (Qt::AlignHCenter | Qt::AlignJustify))
            return;
        if (m_followed && alignment() != *m_followed)
            return;
        const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        setAlignment(Qt::AlignAbsolute | side | (alignment() & Qt::AlignVertical_Mask));
        m_followed = alignment();
    }

    std::optional<Qt::Alignment> m_followed;
};

} // namespace

namespace Kit {

QLabel* label(const QString& text, int pixelSize, const QColor& color, int weight, QWidget* parent)
{
    auto* out = new LeadingLabel(parent);
    PlainText::set(out, text);
    out->setFont(Fonts::text(pixelSize, weight));
    // A style sheet rather than the palette: inside a styled scroll area the palette is ignored.
    out->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name(QColor::HexArgb)));
    return out;
}

QLabel* paragraph(const QString& text, int pixelSize, const QColor& color, int weight, QWidget* parent)
{
    QLabel* out = label(text, pixelSize, color, weight, parent);
    out->setWordWrap(true);
    return out;
}

} // namespace Kit
