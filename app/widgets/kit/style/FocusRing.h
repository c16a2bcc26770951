#pragma once

#include <QObject>
#include <QPointer>

class FocusRingView;
class QWidget;

// Draws the kit's focus cue, a ring in the accent colour, on whichever control has the focus
// once the keyboard has moved it (Kit::showsFocus). Text inputs show their caret instead; a
// widget can decline the ring (Kit::setWantsFocusRing).
class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject* parent = nullptr);
    ~FocusRing() override;

    // The ring now drawn, or null (tests).
    QWidget* view() const;

    // Whether a focused widget gets the ring.
    static bool wantsRing(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    QPointer<QWidget> m_target;
    QPointer<FocusRingView> m_view;
};
