#pragma once

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "models/settings/BackgroundStyle.h"

class ThemeController;

// The rounded card of settings, dialogs and account pages: filled by the current background
// style (see fillFor) with a thin white border at 10 % opacity. Put a layout on it as on any
// widget; it follows the theme of the nearest AppThemeScope.
class CardPanel : public QWidget {
    Q_OBJECT
public:
    explicit CardPanel(QWidget* parent = nullptr);

    void setRadius(double radius);
    double radius() const { return m_radius; }

    // amoled 0xCC0C0C0C, classic 0xB31C1C1C, every other style 0x8C161616.
    static QColor fillFor(BackgroundStyle style);
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void bindTheme();
    BackgroundStyle style() const;

    double m_radius;
    QPointer<ThemeController> m_theme;
    QMetaObject::Connection m_connection;
};
