#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QSize>

// An on/off switch: a rounded track with a round thumb that sits at the reading end when on.
// Checkable: a click toggles it; set the state from its owner with setChecked under a
// QSignalBlocker. Each family of screens gives its own look; the default is the player sheets'.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QSize size{40, 22};
        double margin = 0;     // between the widget's box and the track
        double thumbInset = 2; // between the track's edge and the thumb
        QRgb trackOff = 0x47FFFFFF;
        QRgb thumbOff = 0xFFBDBDBD;
        double trackOnOpacity = 0.55; // of the accent
        bool accentThumb = true;      // else a white thumb when on
        double disabledOpacity = 1.0;
        bool focusRing = true;
    };

    explicit ToggleSwitch(QWidget* parent = nullptr);
    ToggleSwitch(const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    // The colour when on; invalid (the default) follows the nearest theme's accent.
    void setAccent(const QColor& accent);
    QColor accent() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QColor m_accent;
};
