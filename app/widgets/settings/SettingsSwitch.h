#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch: a rounded track (the accent colour when on) with a round thumb. Checkable;
// `toggled` follows a click. Disabled, it shows its value at reduced opacity.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    void setAccent(const QColor& accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
};
