#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QString>
#include <optional>

// A flat button showing one icon glyph (see Icons), optionally on a filled circle. Hover
// and press lighten it; a disabled button is drawn at 38 % opacity.
class QAbstractAnimation;
class QVariantAnimation;

class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(const QString& icon, QWidget* parent = nullptr);

    void setIconName(const QString& icon);
    // Shows `icon`. When it differs from the glyph shown and animations may run here, the new
    // glyph scales in from nothing over `ms` along `curve` while the old one shrinks away in
    // its old colour; otherwise the new one simply replaces it.
    void switchIcon(const QString& icon, int ms, QEasingCurve::Type curve = QEasingCurve::Linear);
    // While a switch runs: the new glyph's scale and the old one's (0 once gone); 1 and 0 when still.
    double incomingScale() const;
    double outgoingScale() const;
    QAbstractAnimation* switchAnimation() const;
    QString iconName() const { return m_icon; }
    void setIconColor(const QColor& color);
    void setGlyphSize(int pixels);
    // A filled circle behind the glyph, or none.
    void setCircle(std::optional<QColor> fill);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintGlyph(QPainter& painter, const QString& icon, const QColor& color, double scale) const;

    QString m_icon;
    QString m_outgoingIcon;
    QColor m_outgoingColor;
    double m_outgoingFrom = 1;
    QPointer<QVariantAnimation> m_switch;
    QColor m_color = Qt::white;
    int m_glyph = 24;
    std::optional<QColor> m_circle;
    bool m_hover = false;
};
