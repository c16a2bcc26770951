#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <optional>

// A flat button showing one icon glyph (see Icons), optionally on a filled circle. Hover
// and press lighten it; a disabled button is drawn at 38 % opacity.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(const QString& icon, QWidget* parent = nullptr);

    void setIconName(const QString& icon);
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
    QString m_icon;
    QColor m_color = Qt::white;
    int m_glyph = 24;
    std::optional<QColor> m_circle;
    bool m_hover = false;
};
