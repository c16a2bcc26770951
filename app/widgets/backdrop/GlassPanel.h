#pragma once

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

class BackdropView;
class PerformanceService;
class ThemeController;

// The translucent rounded panel that bars and side panels sit on: its colour (or one by the
// background style), a 1-pixel white border at 7 %, and, when blur is above 0 and the tier is
// not low, the backdrop behind it frosted with that sigma. The frosting blurs the nearest
// backdrop's composed picture, taken 3 sigma wider than the panel, and keeps the result until
// the backdrop or the panel's place changes. Put a layout on it as on any widget.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassPanel(PerformanceService& performance, QWidget* parent = nullptr);

    void setRadius(double radius);
    void setBlur(double blur);
    void setColor(std::optional<QColor> color);
    double radius() const { return m_radius; }
    double blur() const { return m_blur; }

    // The fill: the given colour, else amoled 0xCC0C0C0C, classic 0xB31C1C1C, others 0x8C161616.
    QColor fill() const;
    bool frosted() const;
    // Re-blurs since the panel was made (tests and the benchmark).
    int frostBakes() const { return m_frostBakes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void bind();
    const QImage& frost(BackdropView* backdrop, QRect* target);
    // The fill and border drawn into a picture of `device` pixels, the panel's `area` in it.
    const QImage& face(const QSize& device, const QRectF& area);
    void drawFace(QPainter& painter);

    PerformanceService& m_performance;
    double m_radius = 0;
    double m_blur = 0;
    std::optional<QColor> m_color;
    QPointer<ThemeController> m_theme;
    QPointer<BackdropView> m_backdrop;
    QMetaObject::Connection m_themeConnection;
    QMetaObject::Connection m_backdropConnection;
    QImage m_frost;
    quint64 m_frostGeneration = 0;
    QRect m_frostSource;
    double m_frostSigma = -1;
    int m_frostBakes = 0;
    // The fill and border as one picture: the backdrop behind may repaint many times a second.
    QImage m_face;
    QRgb m_faceFill = 0;
    double m_faceRadius = -1;
};
