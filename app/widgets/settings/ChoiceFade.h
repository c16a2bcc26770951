#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

// The move of a choice mark (a swatch's ring, a style tile's frame) between "not chosen" (0)
// and "chosen" (1). Made when the owner is built: it starts where the owner stood before the
// rebuild and moves to where it stands now, repainting the owner on each step. Without
// `animate` (nothing to move, or animations not allowed) it stands at the end at once.
// Tests drive it by setting the animation's current time.
class ChoiceFade : public QObject {
    Q_OBJECT
public:
    ChoiceFade(QWidget* owner, bool wasChosen, bool chosen, int durationMs, bool animate);

    // 0 = not chosen, 1 = chosen, in between while it moves.
    double progress() const { return m_progress; }
    bool chosen() const { return m_chosen; }
    // The running move; null when it stands.
    QVariantAnimation* animation() const { return m_animation.data(); }

private:
    double m_progress;
    bool m_chosen;
    QPointer<QVariantAnimation> m_animation;
};
