/*
 * Makes a horizontal slider's style sheet swap the colours of its two groove parts while it lays
 * out right to left, and clears the sheet otherwise. follow gives the slider a watcher that it
 * owns, then applies once. The watcher applies again on each layout-direction or parent change,
 * since a new parent can bring a new direction and a new theme scope.
 */
#include "widgets/common/SliderDirection.h"

#include <QEvent>
#include <QSlider>

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"

namespace {

// The accent of the theme AppThemeScope finds for the context, else the controller's default
// accent.
QColor accentOf(const QObject* context)
{
    if (ThemeController* theme = AppThemeScope::maybeOf(context))
        return theme->accentColor();
    return QColor::fromRgba(ThemeController::defaultAccent);
}

void apply(QSlider* slider)
{
    if (slider->layoutDirection() != Qt::RightToLeft) {
        // An empty sheet also drops a swapped sheet set while the slider was right to left.
        slider->setStyleSheet(QString());
        return;
    }
    slider->setStyleSheet(
        QStringLiteral("QSlider::sub-page:horizontal { background: rgba(255,255,255,0.24); border-radius: 2px; }"
                       "QSlider::add-page:horizontal { background: %1; border-radius: 2px; }")
            .arg(accentOf(slider).name(QColor::HexArgb)));
}

class DirectionWatch : public QObject {
public:
    explicit DirectionWatch(QSlider* slider) : QObject(slider) { slider->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::ParentChange)
            apply(static_cast<QSlider*>(watched));
        // Returning false lets the slider handle the event as usual.
        return false;
    }
};

} // namespace

namespace SliderDirection {

void follow(QSlider* slider)
{
    if (!slider || slider->orientation() != Qt::Horizontal)
        return;
    new DirectionWatch(slider);
    apply(slider);
}

} // namespace SliderDirection
