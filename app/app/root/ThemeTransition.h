#pragma once

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <functional>

class QWidget;

// Moves the application's theme to a new accent colour over 200 ms, so a change in the
// appearance settings blends instead of flashing. Other appearance changes (blur, dimming,
// scale) leave the theme alone: re-applying the style sheet on every slider step is costly.
class ThemeTransition : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 200;

    // `apply` sets the theme for one accent: the palette alone on the frames in between
    // (settled false), everything once the accent is reached. `gateWidget` decides whether
    // animating is allowed (shown and not stopped), otherwise the theme jumps.
    using Apply = std::function<void(const QColor& accent, bool settled)>;
    ThemeTransition(QWidget* gateWidget, Apply apply);

    // Blends from the accent shown now to `accent`; nothing when it is already the target.
    void moveTo(const QColor& accent);
    // Applies `accent` at once (first show, a new window around the root).
    void jumpTo(const QColor& accent);

    QColor shown() const { return m_shown; }
    QColor target() const { return m_target; }
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }

private:
    void show(const QColor& accent, bool settled);

    QWidget* m_gateWidget;
    Apply m_apply;
    QVariantAnimation m_animation;
    QColor m_shown;
    QColor m_target;
};
